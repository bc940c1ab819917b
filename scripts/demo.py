"""What ./demo does once the program is built:  demo.py [--keep] -- PROGRAM [FILE...]"""

import argparse
import contextlib
import filecmp
import os
import random
import secrets
import signal
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "window"))

from desktop import Desktop, wait_for  # noqa: E402
from program import Program, store_settings  # noqa: E402
from upload_server import USER, UploadServer  # noqa: E402

FOLDER = "inbox"
PICTURE = "demo.png"
IDLE_SECONDS = 3  # Nothing is being sent for so long: nothing more will come.
STALL_SECONDS = 60


class Failed(Exception):
    """Why the demonstration did not succeed."""


def users_display():
    """The display of the user's session; nothing when there is none that can be used."""
    display = os.environ.get("DISPLAY")
    if not display:
        return None
    answer = subprocess.run(["xprop", "-root", "_NET_SUPPORTED"], capture_output=True, check=False)
    return display if answer.returncode == 0 else None


def make_samples(folder):
    """A few files as people have them: small, empty, large, with names that need care."""
    samples = {
        "Hello.txt": "Hello from Quillbox.\n".encode(),
        "Notes – été 100%.md": "# Ideas\n\n- one\n- two\n".encode() * 40,
        "Nothing in it.dat": b"",
        "A large one.bin": random.Random(7).randbytes(8_000_000),
    }
    paths = []
    for name, content in samples.items():
        paths.append(os.path.join(folder, name))
        with open(paths[-1], "wb") as file:
            file.write(content)
    return paths


def bytes_on(server):
    folder = server.path(FOLDER)
    return sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder))


def check_that_it_runs(program):
    if program.process.poll() is not None:
        last = program.output().strip().splitlines()[-5:]
        raise Failed("\n".join([f"the program ended too early, with exit code {program.process.returncode}", *last]))


def what_it_says(program):
    status = program.text("Status") if program.find("Status") else ""
    return "; ".join([f"the window's status is “{status}”", *(program.sheet() or [])])


def wait_for_arrival(program, server, count):
    """Returns when that many files have arrived whole and the window says so."""
    moved_at = quiet_since = time.monotonic()
    moved = -1
    while True:
        check_that_it_runs(program)
        now = time.monotonic()
        progress = bytes_on(server) + len(server.received)
        if progress != moved:
            moved, moved_at = progress, now
        waiting = program.value("Files waiting") is not None
        if waiting or program.value("Transfer progress") is not None:
            quiet_since = now
        if len(server.received) >= count and not waiting and program.text("Status") == "Upload succeeded":
            return
        arrived = f"{len(server.received)} of {count} files arrived; {what_it_says(program)}"
        if now - quiet_since > IDLE_SECONDS:
            raise Failed(f"the program has stopped sending: {arrived}")
        if now - moved_at > STALL_SECONDS:
            raise Failed(f"time-out: nothing has moved for {STALL_SECONDS} seconds: {arrived}")
        time.sleep(0.1)


def report(files, server):
    """Prints a line for each file; answers whether all that had to arrive is there, byte for byte."""
    # A folder holds one file of a name: of several, the one that was sent last.
    last = {os.path.basename(path): index for index, path in enumerate(files)}
    good = True
    for index, path in enumerate(files):
        name = os.path.basename(path)
        if index != last[name]:
            verdict = f"replaced on the server by {files[last[name]]}, which was sent later"
        elif filecmp.cmp(path, server.path(os.path.join(FOLDER, name)), shallow=False):
            verdict = "identical"
        else:
            verdict = "DIFFERENT"
            good = False
        print(f"{name}  {os.path.getsize(path)} bytes  {verdict}")
    return good


def take_picture(desktop, program):
    title = wait_for(lambda: next((t for t in program.titles() if t.startswith("ftp://")), None), "the window's title")
    windows = wait_for(lambda: desktop.windows_of(program.process.pid, f"^{title}$"), "the window on the screen")
    desktop.picture(PICTURE, windows[0], frame=True)


def keep_open(desktop, program, server):
    print(f"The window stays open on display {desktop.environment['DISPLAY']}; the server is")
    print(f"ftp://{USER}:{server.password}@127.0.0.1:{server.port}/{FOLDER}/, its folder {server.path(FOLDER)}")
    print("Close the window or press Ctrl-C to end both.", flush=True)
    program.process.wait()


def show(program_path, files, keep):
    with contextlib.suppress(FileNotFoundError):
        os.remove(PICTURE)  # An old one would speak for a run that failed.
    display = users_display()
    with Desktop(display=display) as desktop, UploadServer(secrets.token_hex(6)) as server:
        os.mkdir(server.path(FOLDER))
        files = files or make_samples(desktop.folder)
        home = desktop.new_home()
        store_settings(home, server.settings(FTPFolder=FOLDER, DoNotShowWelcomeWindowAgain=True))
        program = Program(desktop, [program_path, "--", *files], home)
        try:
            wait_for_arrival(program, server, len(files))
            good = report(files, server)
            take_picture(desktop, program)
            print(f"The window is in {PICTURE}", flush=True)
            if keep:
                keep_open(desktop, program, server)
        finally:
            signal.signal(signal.SIGTERM, signal.SIG_IGN)  # Nothing cuts the end short.
            program.close()
    if not good:
        raise Failed("not every file is the same on the server")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("program")
    parser.add_argument("files", nargs="*")
    arguments = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda number, _: sys.exit(128 + number))
    try:
        show(os.path.abspath(arguments.program), arguments.files, arguments.keep)
    except (Failed, AssertionError, OSError, subprocess.CalledProcessError) as reason:
        print(f"demo: {reason}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
