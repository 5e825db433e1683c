"""The test host as a child process: one JSON call per line in, one answer
per line out, matched by id; started on a data folder of the caller's."""
import json
import os
import signal
import subprocess


class Host:
    def __init__(self, program, data_dir, env=None):
        env = dict(os.environ, DIZERUR_EDER_ARIVOZE=data_dir, **(env or {}))
        self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env, text=True, bufsize=1)
        self.next_id = 0

    def send(self, cmd, args):
        self.next_id += 1
        self.proc.stdin.write(json.dumps({"id": self.next_id, "cmd": cmd, "args": args}) + "\n")
        self.proc.stdin.flush()
        return self.next_id

    def receive(self):
        line = self.proc.stdout.readline()
        if not line:
            raise EOFError("host ended")
        return json.loads(line)

    def call(self, cmd, args):
        self.send(cmd, args)
        reply = self.receive()
        if "ok" not in reply:
            raise RuntimeError(f"{cmd} failed: {reply}")
        return reply["ok"]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=60)
