// The page's watcher of shared sessions (the site's watch.js) in Debian's Chromium, on a real
// session server (make share-server's script, clients and websockets on free loopback ports):
// a painter plays tests/scripts/recorded_session.script with --share in a window under Xvfb;
// pages that watch from its start and that join late, through the server killed and restarted
// mid-session, each read every line of the session's stream once, in order, to its digest line;
// a session name or a server that is none is refused before anything connects; the pages
// publish nothing that the server refuses.
// Usage: node watch_page_test.mjs PROGRAM SHARE_TOOL TREE SITE
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, serveSite } from "./site_server.mjs";

const [program, shareTool, tree, site] = process.argv.slice(2).map((arg) => path.resolve(arg));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ravelpix-watch-page-"));
let failures = 0;
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) failures++; };
const children = [];
const started = (child) => { children.push(child); return child; };
process.on("exit", () => { for (const child of children) child.kill("SIGKILL"); fs.rmSync(work, { recursive: true, force: true }); });

// Until fn() is true, polled; fails after `seconds`.
async function until(fn, what, seconds = 60) {
  for (const start = Date.now(); !(await fn());) {
    if (Date.now() - start > seconds * 1000) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
const read = (file) => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "");
const lineCount = (file) => read(file).split("\n").length - 1;

// A display of its own for the painter's window.
const display = started(spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              { stdio: ["ignore", "ignore", "ignore", "pipe"] }));
const displayNumber = await new Promise((resolve) => display.stdio[3].on("data", (data) => resolve(data.toString().trim())));

// The server, its store and password in the test's folder; the same ports again after a restart.
const state = path.join(work, "state");
const serverLog = path.join(work, "server.log");
let server = null;
async function startServer(clientPort = "-1", websocketPort = "-1") {
  const log = fs.openSync(serverLog, "a");
  server = started(spawn("sh", [path.join(tree, "scripts/share-server.sh")], {
    env: { ...process.env, XDG_STATE_HOME: state, RAVELPIX_SHARE_PORT: clientPort, RAVELPIX_SHARE_WEBSOCKET_PORT: websocketPort },
    stdio: ["ignore", log, log],
  }));
  const ready = () => read(serverLog).split("Starting nats-server").pop();
  await until(() => /Server is ready/.test(ready()), "the server to start", 20);
  return { client: /client connections on 127\.0\.0\.1:(\d+)/.exec(ready())[1],
           websocket: /websocket clients on ws:\/\/127\.0\.0\.1:(\d+)/.exec(ready())[1] };
}
async function killServer() {
  const gone = new Promise((resolve) => server.on("exit", resolve));
  server.kill("SIGKILL"); // the script ends in the server itself
  await gone;
}
const ports = await startServer();
const password = read(path.join(state, "ravelpix/share-server/painter-password")).split("\n")[0];

// The painter, its session ending with the exit offer taken and a name typed.
const painting = read(path.join(tree, "tests/scripts/recorded_session.script"))
  .replace(/^key n enter space$/m, "key y enter P a i n t e d enter space");
fs.writeFileSync(path.join(work, "painting.script"), painting);
const painterLog = path.join(work, "painter.log");
const painter = started(spawn(program, ["--scale", "1", "--play", "painting.script", "--share", `nats://127.0.0.1:${ports.client}`,
                                        "--record", "painter.script"],
                              { cwd: work, env: { ...process.env, DISPLAY: `:${displayNumber}`, XDG_STATE_HOME: state, RAVELPIX_SHARE_PASSWORD: password },
                                stdio: ["ignore", "ignore", fs.openSync(painterLog, "w")] }));
const painterEnded = new Promise((resolve) => painter.on("exit", resolve));
await until(() => /sharing session [a-z0-9]+;/.test(read(painterLog)), "the painter to share", 20);
const session = /sharing session ([a-z0-9]+);/.exec(read(painterLog))[1];

const stub = fs.mkdtempSync(path.join(work, "site-"));
fs.copyFileSync(path.join(site, "watch.js"), path.join(stub, "watch.js"));
// A page that hands what watch.js reads to a stand-in of the page's player, and counts the
// websockets it opens.
fs.writeFileSync(path.join(stub, "index.html"), `<!doctype html><title>watch</title><link rel=icon href="data:,">
<script>
window.sockets = 0;
const Socket = window.WebSocket;
window.WebSocket = class extends Socket { constructor(...args) { super(...args); window.sockets++; } };
</script>
<script type=module>
import { watchAddress, watchSession } from "./watch.js";
window.fed = "";
window.outcome = "";
const address = watchAddress(new URLSearchParams(location.search));
const decoder = new TextDecoder();
if (address.error) window.outcome = "refused: " + address.error;
else watchSession(address, { append: (bytes) => { window.fed += decoder.decode(bytes); },
                             end: () => { window.outcome = "ended"; }, fail: (why) => { window.outcome = "failed: " + why; } });
</script>`);
const { server: siteServer, address } = await serveSite(stub);
const browser = await launchChromium();
try {
  const watchPage = async (query) => {
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${address}?${query}`);
    return { page, errors };
  };
  const server = `ws://127.0.0.1:${ports.websocket}`;
  await until(() => lineCount(path.join(work, "painter.script")) >= 5, "the painter's first lines");
  const early = await watchPage(`watch=${session}&server=${encodeURIComponent(server)}`);
  await until(() => lineCount(path.join(work, "painter.script")) >= 30, "30 lines of the painter");
  await killServer();
  await until(() => lineCount(path.join(work, "painter.script")) >= 50, "lines painted while the server is away");
  await startServer(ports.client, ports.websocket);
  const during = await watchPage(`watch=${session}&server=${encodeURIComponent(server)}`);
  const status = await painterEnded;
  check(status === 0, `the painter ends with status 0 (${status}: ${read(painterLog).trim()})`);
  const late = await watchPage(`watch=${session}&server=${encodeURIComponent(server)}`);
  const stream = execFileSync(shareTool, ["dump", `nats://127.0.0.1:${ports.client}`, session]).toString();
  for (const [name, watcher] of [["from the start, through the restart", early], ["joining after the restart", during],
                                 ["joining after the end", late]]) {
    await until(() => watcher.page.evaluate(() => window.outcome !== ""), `the page ${name} to end`);
    const [outcome, fed] = await watcher.page.evaluate(() => [window.outcome, window.fed]);
    check(outcome === "ended" && fed === stream, `a page watching ${name} reads every line of the stream once, in order (${outcome})`);
    check(watcher.errors.length === 0, `a page watching ${name} logs no error: ${watcher.errors.join("; ")}`);
  }

  for (const [query, said] of [["watch=ABCDEFGHIJKL", "is no session"], ["watch=abc.def.ghij", "is no session"],
                               ["watch=", "is no session"],
                               [`watch=${session}&server=http://127.0.0.1:${ports.websocket}`, "is no session server"],
                               [`watch=${session}&server=nats://127.0.0.1:${ports.client}`, "is no session server"]]) {
    const { page } = await watchPage(query);
    await until(() => page.evaluate(() => window.outcome !== ""), `the page of ${query} to answer`);
    const [outcome, sockets] = await page.evaluate(() => [window.outcome, window.sockets]);
    check(outcome.startsWith("refused: ") && outcome.includes(said) && sockets === 0,
          `?${query} is refused before anything connects (${outcome}, ${sockets} websockets)`);
  }
  check(!/Violation/i.test(read(serverLog)), "the server refused nothing the pages did: they publish nothing");
  // The server does say what it refuses.
  try { execFileSync(shareTool, ["publish", `nats://127.0.0.1:${ports.client}`, `ravelpix.line.${session}`, "pass 1"]); } catch (error) { /* refused */ }
  await until(() => /Violation/i.test(read(serverLog)), "the server to say it refused a watcher's publish", 10);
} finally {
  await browser.close();
  siteServer.close();
}
process.exit(failures ? 1 : 0);
