#!/usr/bin/env python3
"""A stand-in for the engine process: speaks the engine protocol over loopback TCP so the player
control's engine mode can be tested without a browser. Its movie is scripted by the names the
host calls:
  echo(a, b)     -> <string>a|b</string>
  ask(text)      -> the movie calls out: flashCall pelk.ask(text); answers what the host returned
  fetch(url)     -> the movie loads a URL: fetch event; answers <string>status:length:text</string>
  fs(cmd, args)  -> an fscommand event, then <undefined/>
  die()          -> the engine process ends without answering
  note(text)     -> appends text to the variable "notes"
The variable "$stage" is the stage size the control gave last ("WxH").
Calls and setVariable requests that arrive while a flashCall waits for its return are answered
deferred and run, in order, before the call that is waiting returns (as the engine does).
Movies: bytes starting with FWS/CWS/ZWS are accepted; anything else "cannot be parsed". With the
FlashVar callout=1 the movie calls pelk.flash9ready as soon as it is loaded; the answer becomes
its variable "first".
Address from VZ_PLAYER_ENGINE_ADDRESS; the process ends after three seconds without a connection."""
import base64
import json
import os
import re
import socket
import sys
import threading

def invoke_args(xml):
    m = re.match(r'<invoke name="([^"]*)"', xml)
    name = m.group(1) if m else ""
    args = re.findall(r"<string>(.*?)</string>|<number>(.*?)</number>", xml)
    unescape = lambda s: s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&amp;", "&")
    return name, [unescape(a or b) for a, b in args]

def escape(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")

class Player:
    def __init__(self, conn):
        self.conn = conn
        self.reader = conn.makefile("rb")
        self.variables = {}
        self.busy = False
        self.deferred = []
        self.next_call = 1
        self.frame = 0
        self.playing = False
        self.loaded = False
        self.stage = ""

    def send(self, obj):
        self.conn.sendall((json.dumps(obj) + "\n").encode())

    def reply(self, req, ok=True, **fields):
        out = {"re": req["id"], "ok": ok}
        out.update(fields)
        self.send(out)

    def read(self):
        line = self.reader.readline()
        if not line:
            raise EOFError()
        return json.loads(line)

    def wait_for(self, op, key, value):
        """Reads requests until the one answering `value` arrives; others are served meanwhile."""
        while True:
            req = self.read()
            if req.get("op") == op and req.get(key) == value:
                self.reply(req)
                return req
            self.serve(req)

    def flash_call(self, xml):
        call = self.next_call
        self.next_call += 1
        self.busy = True
        self.send({"ev": "flashCall", "call": call, "xml": xml})
        ret = self.wait_for("return", "call", call)
        # Deliveries that arrived meanwhile run before the movie's call returns.
        while self.deferred:
            self.run_deferred(self.deferred.pop(0))
        self.busy = False
        return ret.get("xml", "")

    def fetch(self, url):
        self.send({"ev": "fetch", "fetch": 7, "url": url})
        got = self.wait_for("fetched", "fetch", 7)
        return got.get("status", 0), base64.b64decode(got.get("bytes", ""))

    def run_deferred(self, req):
        if req["op"] == "setVariable":
            self.variables[req["name"]] = req["value"]
        else:
            self.call(req["xml"])

    def call(self, xml):
        name, args = invoke_args(xml)
        if name == "echo":
            return True, "<string>" + escape("|".join(args)) + "</string>"
        if name == "ask":
            answer = self.flash_call('<invoke name="pelk.ask" returntype="xml"><arguments><string>'
                                     + escape(args[0] if args else "") + "</string></arguments></invoke>")
            return True, answer or "<undefined/>"
        if name == "fetch":
            status, data = self.fetch(args[0])
            return True, "<string>%d:%d:%s</string>" % (status, len(data), escape(data.decode("utf-8", "replace")))
        if name == "fs":
            self.send({"ev": "fscommand", "command": args[0], "args": args[1] if len(args) > 1 else ""})
            return True, "<undefined/>"
        if name == "note":
            self.variables["notes"] = self.variables.get("notes", "") + (args[0] if args else "")
            return True, "<undefined/>"
        if name == "die":
            os._exit(3)
        return False, "no such callback: " + name

    def serve(self, req):
        op = req.get("op")
        if op in ("hello", "resize"):
            self.stage = "%dx%d" % (req["width"], req["height"])
            self.reply(req, engine="fake 1")
        elif op == "load":
            data = base64.b64decode(req["bytes"]) if "bytes" in req else self.fetch(req["url"])[1]
            if data[:3] not in (b"FWS", b"CWS", b"ZWS"):
                self.reply(req, False, error="not a movie Ruffle can parse")
                return
            self.variables = {}
            for pair in filter(None, req.get("flashVars", "").split("&")):
                key, _, value = pair.partition("=")
                self.variables[key] = value
            self.variables["base"] = req.get("base", "")
            self.loaded, self.playing, self.frame = True, True, 0
            self.reply(req, width=550, height=400, frameRate=24, frames=5, version=data[3],
                       background="#FFFFFF")
            if self.variables.get("callout"):
                # A movie that calls out in its first frame, right after its load reply.
                answer = self.flash_call('<invoke name="pelk.flash9ready" returntype="xml"><arguments>'
                                         '</arguments></invoke>')
                self.variables["first"] = answer
        elif op == "call":
            if self.busy:
                self.deferred.append(req)
                self.reply(req, xml="<undefined/>", deferred=True)
                return
            ok, answer = self.call(req["xml"])
            if ok:
                self.reply(req, xml=answer)
            else:
                self.reply(req, False, error=answer)
        elif op == "setVariable":
            if self.busy:
                self.deferred.append(req)
                self.reply(req, deferred=True)
                return
            self.variables[req["name"]] = req["value"]
            self.reply(req)
        elif op == "getVariable":
            # "$stage": the stage size the control gave (not a movie variable).
            value = self.stage if req["name"] == "$stage" else self.variables.get(req["name"])
            self.reply(req, value=value)
        elif op in ("play", "stop"):
            self.playing = op == "play"
            self.reply(req)
        elif op == "gotoFrame":
            self.frame = req["frame"]
            self.reply(req)
        elif op == "state":
            self.reply(req, playing=self.playing, frame=self.frame, frames=5, loaded=self.loaded)
        elif op == "close":
            self.reply(req)
            raise EOFError()
        else:
            self.reply(req)

    def run(self):
        try:
            while True:
                self.serve(self.read())
        except (EOFError, OSError, ValueError):
            pass
        finally:
            self.conn.close()

def main():
    host, _, port = os.environ.get("VZ_PLAYER_ENGINE_ADDRESS", "127.0.0.1:47600").rpartition(":")
    # Nothing of the starter's: no pipe of a test runner stays open through this process.
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        server.bind((host, int(port)))
    except OSError:
        return 1  # another engine listens there already
    server.listen(16)
    live = [0]
    lock = threading.Lock()

    def serve(conn):
        Player(conn).run()
        with lock:
            live[0] -= 1

    server.settimeout(3)
    while True:
        try:
            conn, _ = server.accept()
        except socket.timeout:
            with lock:
                if live[0] == 0:
                    return 0
            continue
        conn.settimeout(None)
        with lock:
            live[0] += 1
        threading.Thread(target=serve, args=(conn,), daemon=True).start()

if __name__ == "__main__":
    sys.exit(main())
