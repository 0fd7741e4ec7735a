#!/usr/bin/env python3
"""Drive nrexx's interactive session through a pseudo-terminal and a pipe.

    session.py NREXX

A terminal case starts `nrexx` with no program on a fresh pseudo-terminal,
types its lines one by one (waiting for the prompt or a pause before each),
and checks the text the terminal shows and the exit status. A pipe case
runs `nrexx -i` with its lines on standard input.
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time

PROMPT = b"nrexx> "


class Session:
    def __init__(self, nrexx, args=(), env=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(nrexx, [nrexx, *args], env or os.environ)
        self.seen = b""

    def read_until(self, pattern, timeout=10.0):
        """Read until the text seen so far matches pattern (bytes regex)."""
        end = time.monotonic() + timeout
        while not re.search(pattern, self.seen, re.S):
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {pattern!r}; seen:\n{self.seen.decode(errors='replace')}")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    data = os.read(self.fd, 4096)
                except OSError:
                    data = b""
                if not data:
                    raise AssertionError(f"end of output waiting for {pattern!r}; seen:\n{self.seen.decode(errors='replace')}")
                self.seen += data
        return self.seen

    def prompt(self):
        """Wait for one more prompt than has been answered so far."""
        self.prompts = getattr(self, "prompts", 0) + 1
        self.read_until(rb"(?:.*?" + re.escape(PROMPT) + rb"){" + str(self.prompts).encode() + rb"}")

    def type(self, line):
        os.write(self.fd, line.encode() + b"\r")

    def finish(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.drain()
                return os.waitstatus_to_exitcode(status)
            self.drain(0.05)
        os.kill(self.pid, signal.SIGKILL)
        raise AssertionError("the session did not end; seen:\n" + self.seen.decode(errors="replace"))

    def drain(self, wait=0.0):
        while True:
            ready, _, _ = select.select([self.fd], [], [], wait)
            if not ready:
                return
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                return
            if not data:
                return
            self.seen += data

    def text(self):
        return self.seen.decode(errors="replace").replace("\r\n", "\n")


def expect(condition, what, session):
    if not condition:
        raise AssertionError(what + "; the terminal showed:\n" + session.text())


def case_variables_errors_exit(nrexx):
    """A variable kept across lines, an error reported and survived, exit's code."""
    s = Session(nrexx)
    s.prompt()
    s.type("x = 6 * 7")
    s.prompt()
    s.type("say 'x is' x")
    s.prompt()
    s.type("say 1 / 0")
    s.prompt()
    s.type("numeric digits 20; address nowhere")
    s.prompt()
    s.type("say 2 / 3 x rc address()")
    s.prompt()
    s.type("exit x - 40")
    rc = s.finish()
    t = s.text()
    expect("x is 42\n" in t, "the variable was not kept", s)
    expect(re.search(r"Error 42: Arithmetic overflow", t), "the error was not reported", s)
    expect("0.66666666666666666667 42 42 NOWHERE\n" in t, "NUMERIC, RC or ADDRESS were not kept", s)
    expect(rc == 2, f"exit status {rc}, expected 2", s)


def case_end_of_input(nrexx):
    """Ctrl-D at the prompt leaves with status 0; a break at the prompt discards the line."""
    s = Session(nrexx)
    s.prompt()
    os.write(s.fd, b"say 'not run'")
    s.read_until(rb"not run'")
    time.sleep(0.2)
    os.write(s.fd, b"\x03")  # the break key
    s.prompt()
    s.type("say 'after' 'break'")
    s.prompt()
    os.write(s.fd, b"\x04")
    rc = s.finish()
    t = s.text()
    expect("after break\n" in t, "the line after the break did not run", s)
    expect("\nnot run" not in t, "the discarded line ran", s)
    expect(rc == 0, f"exit status {rc}, expected 0", s)


def case_halt_in_a_line(nrexx):
    """A break while a line runs halts that line only."""
    s = Session(nrexx)
    s.prompt()
    s.type("say 'looping'; do forever; nop; end")
    s.read_until(rb"looping\r?\n")
    time.sleep(0.2)
    os.write(s.fd, b"\x03")
    s.prompt()
    s.type("say 'still here'; exit")
    rc = s.finish()
    t = s.text()
    expect(re.search(r"Error 4: ", t), "the halt was not reported", s)
    expect("still here\n" in t, "the session did not go on after the halt", s)
    expect(rc == 0, f"exit status {rc}, expected 0", s)


def case_interactive_trace(nrexx):
    """trace ?r traces the lines typed next (not the session's own clauses) and pauses."""
    s = Session(nrexx)
    s.prompt()
    s.type("n = 5")
    s.prompt()
    s.type("trace ?r")
    s.prompt()
    s.type("say n + 1")
    # The clause, its result, then the pause banner; a line typed at the pause
    # runs at once.
    s.read_until(rb"Say n \+ 1.*>>>.*\"6\".*Interactive trace")
    s.type("say 'typed at the pause' n")
    s.read_until(rb"typed at the pause 5")
    s.type("")  # an empty line runs on
    s.prompt()
    s.type("say 'traced again'")
    s.read_until(rb"Say 'traced again'")
    s.type("trace off")
    s.prompt()
    s.type("say 'quiet'; exit 7")
    rc = s.finish()
    t = s.text()
    expect("nrexx_session" not in t and "Interpret" not in t, "the session's own clauses were traced", s)
    expect("Say 'quiet'" not in t and "quiet\n" in t, "TRACE OFF at the pause did not end tracing", s)
    expect(rc == 7, f"exit status {rc}, expected 7", s)


def case_piped(nrexx):
    """nrexx -i reading a pipe: no prompt; a line's PULL takes the next input line."""
    lines = "x = 5\nsay 1 / 0\nsay x rc\npull a\nqueued data\nsay a\nsay 'no newline at the end'"
    p = subprocess.run([nrexx, "-i"], input=lines.encode(), capture_output=True, timeout=20)
    out, err = p.stdout.decode(), p.stderr.decode()
    shown = f"; stdout:\n{out}stderr:\n{err}"
    assert out == "5 42\nQUEUED DATA\nno newline at the end\n", "wrong output" + shown
    assert err == ("REX0042E Error 42: Arithmetic overflow or underflow (a division by zero, "
                   "or an exponent out of range)\n"), "wrong error report" + shown
    assert p.returncode == 0, f"exit status {p.returncode}, expected 0" + shown
    p = subprocess.run([nrexx, "-i"], input=b"exit 300\nsay 'not run'\n", capture_output=True, timeout=20)
    assert p.returncode == 300 % 256 and p.stdout == b"", f"exit 300: status {p.returncode}, output {p.stdout!r}"


CASES = [case_variables_errors_exit, case_end_of_input, case_halt_in_a_line, case_interactive_trace, case_piped]


def main():
    nrexx = os.path.abspath(sys.argv[1])
    failed = 0
    for case in CASES:
        try:
            case(nrexx)
        except AssertionError as e:
            failed += 1
            print(f"FAIL {case.__name__}: {e}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
