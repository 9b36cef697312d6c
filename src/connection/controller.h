// The connection controller: turns buttons and timers into background searches and checks (one at
// a time), and applies each outcome on the UI thread to the state, the pairing record, the status
// texts and the log. It never calls the window system itself: everything it needs of the window
// layer comes through ControllerPort, filled by windows/ in the program and by recorders in tests.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "connection/controller_watch.h"
#include "discovery/discovery.h"
#include "discovery/probe.h"
#include "os/context.h"

// One finished search or typed check, with the warning text that belongs to it (a failed typed
// check's firewall hint), so that the hint can never end up beside another result's message.
struct PendingResult {
  ScanResult Result;
  std::optional<std::string> Error;
};

// The one process-wide connection state. Every field is read and written under Mutex only, and the
// lock is never held across a network call or a window call (savePair in receiveStatus aside).
struct ConnState {
  std::mutex Mutex;
  bool Scanning = false;              // a search or typed-address check is in flight (at most one)
  bool Connected = false;             // the last applied result had an address
  Pair Current;                       // the register connected to
  Pair Saved;                         // the hint for the next search; loaded at start
  std::deque<PendingResult> Results;  // finished, waiting for receiveStatus, oldest first
  std::string OpenedIP;               // the address the waiter application was last opened for
  // The address an earlier instance most likely left the waiter application open at (a restart, an
  // update, a crash): the record's at start. Stands for OpenedIP until this instance opens the app.
  std::string LeftOpenIP;
  bool Lost = false;                  // the last applied result had no address (never at start)
  WatchTrack Watch;                   // the watch after a loss and over the error page
  // Every background task (search, typed check, re-check, the watch's probe and discovery) starts
  // through startControllerTask, so the close can stop them all in one place.
  Context Tasks = backgroundContext();  // the parent of every task's contexts, cancelled at close
  int Running = 0;                      // tasks started and not yet ended
  bool Stopped = false;                 // the program is closing: no task starts any more
  std::condition_variable TaskEnded;    // notified, under Mutex, each time Running goes down
};

// What the controller needs of the window layer and of the network. Window functions are called on
// the UI thread, except SetStatus, which a failed re-check task also calls (a cross-thread
// SetWindowTextW in the program). Network functions run only on background tasks.
struct ControllerPort {
  std::function<void(const std::string& title, const std::string& detail)> SetStatus;
  // A warning box; returns when the user closes it. Posted results and timer ticks may be handled,
  // nested, while it is open.
  std::function<void(const std::string& text)> WinMessage;
  // Hands a finished result to the UI thread, which then calls receiveStatus.
  std::function<void()> PostResult;
  // The text of the typed-address field.
  std::function<std::string()> ReadAddressField;
  // Starts the waiter application for the address (UI thread) and tells whether it started; what a
  // failed start shows or logs is its own business. It never touches ConnState: the controller
  // records OpenedIP from the answer.
  std::function<bool(const std::string& address)> OpenApp;
  // Takes over the waiter application's window for the address when the browser already shows it
  // (an earlier instance opened it) and tells whether there was one; the controller then records
  // OpenedIP as after a launch. UI thread.
  std::function<bool(const std::string& address)> AdoptApp;
  // Runs a task in the background, never on the calling thread; false when it could not be started
  // (no thread to be had), and then the task never runs. Called only by startControllerTask, on the
  // UI thread, and on a re-check task when that task starts a search.
  std::function<bool(std::function<void()>)> StartTask;
  // The search and the probe; findMain and verifyPC in the program, stand-ins in tests. Both must be
  // filled: an empty one ends the process with a message rather than fall back to the real network.
  // `rememberedTried`: the remembered address has just had a try of its own (SearchSetup).
  std::function<ScanResult(const Context&, const std::string& savedName, const std::string& savedIP,
                           bool rememberedTried)>
      FindMain;
  std::function<bool(const Context&, const std::string& address, int port)> VerifyPC;
  // One probe of an offer's sender with the given limits, and how it went: probeRegister in the
  // program. The watch's discovery round needs the outcome, not a yes or no: a sender whose
  // connection failed before any response keeps its repeats' chance, one that served a wrong page
  // does not. Background tasks only; must be filled like the two above.
  std::function<ProbeOutcome(const Context&, const std::string& address, int port, const ProbeLimits& limits)>
      ProbeRegister;
  // The broadcast addresses the search sends its discovery datagram to: where the watch's discovery
  // round sends it. Background tasks only; must be filled.
  std::function<std::vector<std::string>()> Broadcasts;
  // Sends the discovery datagram to `broadcasts` and hands each offer, not yet verified, to `offer`
  // as it comes, until the listening is over or the context ends. Background tasks only; must be
  // filled like the others.
  std::function<void(const Context&, const std::vector<std::string>& broadcasts,
                     const std::function<void(const Pair&)>& offer)>
      Discover;
  // Presses reload in the window reported in front at this tick, if it is the browser's error page of
  // `address`; true when the key was sent. UI thread, from watchRegister.
  std::function<bool(const std::string& address)> ReloadErrorPage;
  // Asks every browser window of the waiter application or of `address`'s error page to close; how
  // many were asked. Other programs' windows are never touched. UI thread.
  std::function<int(const std::string& address)> CloseAppWindows;
};

// Tasks keep a reference to their Controller, so it must outlive every task it started (the program
// keeps one for the life of the process; tests join their tasks before it goes).
struct Controller {
  ConnState State;
  ControllerPort Port;
  std::string DataFolder;  // where savePair and appendLog write
};

// At start, before any task exists: where the record and the log live, and the remembered
// register loaded from the record as the first search's hint.
void initController(Controller& controller, const std::string& dataFolder);
// "ANA KASAYA BAĞLAN / YENİDEN ARA", the start-up kick and checkConnection while not connected. (A
// failed re-check starts its search from its own task, through the same path with its address.)
void startScan(Controller& controller);
// "IP İLE BAĞLAN".
void manualConnect(Controller& controller);
// Why a connected register is checked: the rescan tick (15 s), or a change of this PC's addresses or
// a wake from sleep, when the register may well be gone from where it was.
enum class RecheckCause { Tick, NetworkChange };
// Every rescan tick, and at once when this PC's addresses change or it wakes from sleep. A failed
// re-check starts a search only while the address it probed is still the current, connected one.
// The tick's re-check gives the address a known address's two tries before a search; after a
// network change it gets one try's connect time, and the search that follows gives it the second
// try beside its other steps, so that a move is not waited for twice.
void checkConnection(Controller& controller, RecheckCause cause = RecheckCause::Tick);
// A posted result, on the UI thread: applies every finished result not yet applied, oldest first,
// each exactly once; with none waiting it does nothing.
void receiveStatus(Controller& controller);
// "UYGULAMAYI AÇ" (UI thread): opens the waiter application for the connected register, or warns
// that there is none yet.
void openApp(Controller& controller);
// Every overlay tick (UI thread), with the foreground window's title as the window layer read it:
// starts the watch's probe and discovery when they are due (controller_watch.h), and reloads the
// error page in front once its register answered. A lost register found again is applied through
// the usual posted result; one log line per reload.
void watchRegister(Controller& controller, const std::string& foregroundTitle, Clock::time_point now);
// At close: no task starts after this, the running ones are cancelled, and this waits up to `limit`
// for them to end, so that the process does not end while one is inside a socket call. True when
// every task ended in time; a task that ignores its cancelled context is left running.
bool stopTasks(ConnState& state, Millis limit);
// The address the waiter application was last opened for; empty before the first launch. For the
// overlay, which also shows over the browser's error page, titled with just this address.
std::string openedAddress(Controller& controller);
