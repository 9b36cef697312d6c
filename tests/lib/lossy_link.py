"""A slow, lossy link: forwards every Ethernet frame between two interfaces, late and not always.

  lossy_link.py INTERFACE_A INTERFACE_B DELAY_MS LOSS_PERCENT SEED

Run inside a lab host that stands on the wire between the LAN and the host behind it (lab_lossy_link
in tests/lib/lab.sh): each frame seen on one interface is sent out of the other DELAY_MS later, or
dropped with a chance of LOSS_PERCENT, in each direction on its own and for every kind of frame,
address resolution included, as a crowded Wi-Fi or a powerline adapter loses them. This kernel has
no netem, so the link is made here. The losses come from a generator seeded with SEED, one per
direction: the n-th frame in a direction meets the same fate in every run with that seed. Prints
"ready" once both interfaces are open; runs until it is ended, and only in a lab namespace.
"""
import heapq
import random
import select
import socket
import sys
import time

sys.dont_write_bytecode = True  # importing the guard below leaves no cache in the source tree
from lab_namespace import require_lab_namespace  # noqa: E402

ETH_P_ALL = 0x0003
SOL_PACKET = 263
PACKET_VNET_HDR = 15  # each frame carries a virtio header: segmentation and checksum state
PACKET_OUTGOING = 4  # a frame this host sent itself, seen again by its own socket
FRAME_BYTES = 70000  # a virtio header and one segmentation-offload frame of up to 64 KiB


def open_interface(name):
    """A raw socket bound to one interface that sees every frame arriving on it."""
    raw = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
    # Frames between veth ends keep the sender's offloads: a TCP checksum still to be filled in, or
    # one large frame to be cut into segments. The virtio header carries that state from the frame
    # received to the frame sent, so the kernel finishes the job on the far side.
    raw.setsockopt(SOL_PACKET, PACKET_VNET_HDR, 1)
    raw.bind((name, ETH_P_ALL))
    raw.setblocking(False)
    return raw


def main():
    require_lab_namespace("lossy_link.py", "forward frames")
    first, second, delay_ms, loss_percent, seed = sys.argv[1:6]
    delay, loss = int(delay_ms) / 1000, int(loss_percent) / 100
    sockets = [open_interface(first), open_interface(second)]
    # Per receiving socket: where its frames go and the generator that decides their losses.
    onward = {sockets[0]: sockets[1], sockets[1]: sockets[0]}
    fate = {sockets[0]: random.Random(f"{seed}/a"), sockets[1]: random.Random(f"{seed}/b")}
    held = []  # (due, order, socket, frame): frames on their way
    order = 0
    print("ready", flush=True)
    while True:
        timeout = max(0.0, held[0][0] - time.monotonic()) if held else None
        readable, _, _ = select.select(sockets, [], [], timeout)
        for raw in readable:
            while True:
                try:
                    frame, address = raw.recvfrom(FRAME_BYTES)
                except BlockingIOError:
                    break
                if address[2] == PACKET_OUTGOING:
                    continue
                if fate[raw].random() < loss:
                    continue
                order += 1
                heapq.heappush(held, (time.monotonic() + delay, order, onward[raw], frame))
        now = time.monotonic()
        while held and held[0][0] <= now:
            _, _, raw, frame = heapq.heappop(held)
            try:
                raw.send(frame)
            except OSError:
                pass  # the far side's link is down: the frame is lost, as on a real wire


if __name__ == "__main__":
    main()
