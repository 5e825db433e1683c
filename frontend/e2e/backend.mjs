// Serves the built front end and connects its bridge to the real back end:
// the test host runs the application's start-up on a fresh data folder and
// answers one JSON call per line. The page's bridge object posts each call here.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, extname, normalize } from "node:path";
import { createInterface } from "node:readline";

const root = new URL("../..", import.meta.url).pathname;
const dist = join(root, "frontend", "dist");
const hostPath = process.env.ORVANTA_HOST ?? join(root, "build", "bin", "orvanta-host");

const mime = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

export class Backend {
  /** `prepare`, when given, lays files into the fresh data folder before the application starts on it. */
  constructor({ prepare } = {}) {
    this.dataDir = mkdtempSync(join(tmpdir(), "orvanta-e2e-"));
    prepare?.(this.dataDir);
    // What the page's own calls answered: the tests fail on an error reply they did not provoke.
    this.pageErrors = [];
    this.pagePending = 0;
    this.host = spawn(hostPath, [], {
      env: { ...process.env, DIZERUR_EDER_ARIVOZE: this.dataDir },
      stdio: ["pipe", "pipe", "inherit"],
    });
    this.pending = new Map();
    this.nextId = 1;
    // Page calls held back by name, each until the test lets it go.
    this.holds = new Map();
    // Page calls answered here instead of by the back end, by name.
    this.standIns = new Map();
    createInterface({ input: this.host.stdout }).on("line", (line) => {
      const reply = JSON.parse(line);
      const waiter = this.pending.get(reply.id);
      if (!waiter) return;
      this.pending.delete(reply.id);
      waiter(reply);
    });
  }

  /** One command through the test host: {ok} or {error}. */
  call(cmd, args = {}) {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.host.stdin.write(JSON.stringify({ id, cmd, args }) + "\n");
    });
  }

  /**
   * Holds back the page's next call of `name` before it reaches the back end, as a command waits behind one that
   * holds the database. `arrived` settles when the call comes; the call goes on once `release` is called.
   */
  hold(name) {
    let arrived, release;
    const hold = {
      arrived: () => arrived(),
      released: new Promise((resolve) => (release = resolve)),
    };
    this.holds.set(name, hold);
    return { arrived: new Promise((resolve) => (arrived = resolve)), release: () => release() };
  }

  /** Answers the page's calls of `name` with `reply(args)` until the returned function is called. */
  standIn(name, reply) {
    this.standIns.set(name, reply);
    return () => this.standIns.delete(name);
  }

  async start() {
    this.server = createServer(async (req, res) => {
      if (req.method === "POST" && req.url === "/__invoke") {
        let body = "";
        for await (const chunk of req) body += chunk;
        const { name, args } = JSON.parse(body);
        this.pagePending++;
        const hold = this.holds.get(name);
        if (hold) {
          this.holds.delete(name);
          hold.arrived();
          await hold.released;
        }
        const standIn = this.standIns.get(name);
        const reply = standIn ? { ok: standIn(args ?? {}) } : await this.call(name, args ?? {});
        this.pagePending--;
        if (!("ok" in reply)) this.pageErrors.push({ name, args, error: reply.error });
        res.writeHead(200, { "content-type": "application/json" });
        res.end(JSON.stringify(reply));
        return;
      }
      const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^\/+/, "");
      let file = join(dist, path || "index.html");
      if (!file.startsWith(dist) || !existsSync(file) || path === "") file = join(dist, "index.html");
      res.writeHead(200, { "content-type": mime[extname(file)] ?? "application/octet-stream" });
      res.end(readFileSync(file));
    });
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", resolve));
    this.url = `http://127.0.0.1:${this.server.address().port}/`;
    return this;
  }

  async stop() {
    this.server?.close();
    this.host.stdin.end();
    await new Promise((resolve) => this.host.once("exit", resolve));
    rmSync(this.dataDir, { recursive: true, force: true });
  }
}

/** The bridge object the shell would define, posting each call to the backend. */
export const bridgeScript = `
  window.__ORVANTA_BRIDGE__ = {
    invoke(name, args) {
      return fetch("/__invoke", { method: "POST", body: JSON.stringify({ name, args }) })
        .then((r) => r.json())
        .then((r) => ("ok" in r ? r.ok : Promise.reject(r.error)));
    },
  };
`;
