"""Runs a REXX program on a pseudo-terminal and plays the user and the
terminal: keys once the program reads without line editing, answers to
cursor position queries, the break key. Prints what the terminal showed.

    tty_driver.py NREXX PROGRAM
"""
import fcntl, os, select, struct, sys, termios, time

nrexx, program = sys.argv[1], sys.argv[2]
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
pid = os.fork()
if pid == 0:
    os.setsid()
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    for fd in (0, 1, 2):
        os.dup2(slave, fd)
    os.close(master)
    os.close(slave)
    os.execv(nrexx, [nrexx, program])

shown = b""
deadline = time.monotonic() + 20
answers = [b"\x1b[5;10R", b"\x1b[12;7R"]
answered = 0


def pump(seconds=0.02):
    """Reads what the program wrote; answers its cursor position queries."""
    global shown, answered
    ready, _, _ = select.select([master], [], [], seconds)
    if ready:
        try:
            shown += os.read(master, 4096)
        except OSError:
            return False
    while shown.count(b"\x1b[6n") > answered and answered < len(answers):
        os.write(master, answers[answered])
        answered += 1
    return True


def wait_for(condition, what):
    while not condition():
        if time.monotonic() > deadline:
            print("timed out waiting for", what)
            print(shown)
            os.kill(pid, 9)
            sys.exit(1)
        pump()


def key_mode(echo):
    """The program reads single keys, with or without echo."""
    flags = termios.tcgetattr(slave)[3]
    return not flags & termios.ICANON and bool(flags & termios.ECHO) == echo


wait_for(lambda: b"ready" in shown, "ready")
wait_for(lambda: key_mode(False), "a key without echo")
os.write(master, b"x")
wait_for(lambda: key_mode(True), "a key with echo")
os.write(master, b"y")
wait_for(lambda: b"waiting" in shown, "waiting")
wait_for(lambda: key_mode(False), "the last key")
os.write(master, b"\x03")  # the break key
status = None
while status is None:
    if not pump():
        done, st = os.waitpid(pid, 0)
        status = st
        break
    done, st = os.waitpid(pid, os.WNOHANG)
    if done:
        status = st
    elif time.monotonic() > deadline:
        print("timed out waiting for the end")
        os.kill(pid, 9)
        sys.exit(1)
while pump(0.05):
    if not select.select([master], [], [], 0)[0]:
        break
flags = termios.tcgetattr(slave)[3]
text = shown.replace(b"\r\n", b"\n").replace(b"\x1b", b"<ESC>").decode("latin-1")
sys.stdout.write(text)
print("exit", os.waitstatus_to_exitcode(status))
print("line editing and echo back:", bool(flags & termios.ICANON) and bool(flags & termios.ECHO))
