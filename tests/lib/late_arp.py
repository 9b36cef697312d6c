"""Answers address-resolution requests for one IPv4 address late, so that a connect to it is slow.

  late_arp.py INTERFACE ADDRESS DELAY_MS

Run inside a lab host whose kernel ignores those requests (arp_ignore 8): each ARP request for
ADDRESS seen on INTERFACE is answered from this host's hardware address DELAY_MS later. A peer's
first packet to ADDRESS (a TCP SYN) then waits that long in its neighbour queue, and its connect
takes that long; everything after it flows at full speed. Prints "ready" once listening; runs until
it is ended. It answers for an address it does not hold, so it refuses to run anywhere but in a
namespace of the lab (tests/lib/lab.sh names them RUN-HOST, RUN being "ek" and 8 hex digits).
"""
import socket
import struct
import sys
import threading

sys.dont_write_bytecode = True  # importing the guard below leaves no cache in the source tree
from lab_namespace import require_lab_namespace  # noqa: E402

ETH_P_ARP = 0x0806


def main():
    require_lab_namespace("late_arp.py", "answer address resolution")
    interface, address, delay_ms = sys.argv[1], socket.inet_aton(sys.argv[2]), int(sys.argv[3])
    raw = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ARP))
    raw.bind((interface, ETH_P_ARP))
    own_mac = raw.getsockname()[4]
    lock = threading.Lock()

    def reply(asker_mac, asker_ip):
        frame = asker_mac + own_mac + struct.pack("!H", ETH_P_ARP)
        frame += struct.pack("!HHBBH", 1, 0x0800, 6, 4, 2) + own_mac + address + asker_mac + asker_ip
        with lock:
            raw.send(frame)

    print("ready", flush=True)
    while True:
        frame = raw.recv(2048)
        if len(frame) < 42:
            continue
        operation, sender_mac, sender_ip = struct.unpack("!H", frame[20:22])[0], frame[22:28], frame[28:32]
        if operation == 1 and frame[38:42] == address:
            threading.Timer(delay_ms / 1000, reply, (sender_mac, sender_ip)).start()


if __name__ == "__main__":
    main()
