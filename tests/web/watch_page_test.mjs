// The page watching shared sessions in Debian's Chromium, on a real session server (make
// share-server's script, clients and websockets on free loopback ports): a painter plays
// tests/scripts/recorded_session.script with --share in a window under Xvfb, and the site's
// page, watching from the painter's start through the server killed and restarted
// mid-session, shows the painter's last screen before the exit offer, saves the painter's file
// byte for byte and ends the playing where the painter's run ended, its digest held. (The page
// starts a new run at once when a run ends: the farewell is shown for no time.) A press in a
// page watching a session that goes on takes over and ends its connection. The site's
// watch.js alone, in pages that
// watch from the start and that join late, reads every line of the session's stream once, in
// order, to its digest line; a session name or a server that is none is refused before
// anything connects; no page publishes anything that the server refuses.
// Usage: node watch_page_test.mjs PROGRAM SHARE_TOOL TREE SITE
import { spawn, spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { canvasRgb, decodePng, differingPixels } from "./screen_png.mjs";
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

// The painter, its session ending with the exit offer taken and a name typed, 6 s still before it.
const painting = read(path.join(tree, "tests/scripts/recorded_session.script"))
  .replace(/^key esc$/m, "idle 6 500\nkey esc").replace(/^key n enter space$/m, "key y enter P a i n t e d enter space");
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
const { server: pageServer, address: pageAddress } = await serveSite(site);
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
  const shown = await browser.newPage();
  const shownErrors = [];
  shown.on("pageerror", (error) => shownErrors.push(error.message));
  const downloads = {};
  shown.on("download", async (download) => {
    const file = path.join(work, `download-${download.suggestedFilename()}`);
    await download.saveAs(file);
    downloads[download.suggestedFilename()] = fs.readFileSync(file);
  });
  await shown.goto(`${pageAddress}?watch=${session}&server=${encodeURIComponent(server)}`);
  await until(() => lineCount(path.join(work, "painter.script")) >= 30, "30 lines of the painter");
  await killServer();
  await until(() => lineCount(path.join(work, "painter.script")) >= 50, "lines painted while the server is away");
  await startServer(ports.client, ports.websocket);
  const during = await watchPage(`watch=${session}&server=${encodeURIComponent(server)}`);
  // The painter's screen before its exit offer (its script replayed headless up to there),
  // below the clock, which ticks on through the pause: the page shows it meanwhile.
  const reference = path.join(work, "reference");
  fs.mkdirSync(reference);
  fs.writeFileSync(path.join(reference, "before.script"), `${painting.split(/^key esc$/m)[0]}shot before.png\n`);
  // Status 3: the program still waits for input at its end.
  spawnSync(program, ["--script", "before.script"], { cwd: reference, env: { ...process.env, XDG_STATE_HOME: state } });
  const belowClock = (rgb) => rgb.subarray(640 * 80 * 3);
  const painted = belowClock(decodePng(path.join(reference, "before.png")).rgb);
  let differing = -1;
  await until(async () => (differing = differingPixels(belowClock(await canvasRgb(shown)), painted)) === 0,
              "the watching page to show the painter's screen before the exit offer").catch(() => {});
  check(differing === 0, `the page watching the session shows the painter's screen before its exit offer (${differing} pixels differ)`);
  const status = await painterEnded;
  check(status === 0, `the painter ends with status 0 (${status}: ${read(painterLog).trim()})`);
  const late = await watchPage(`watch=${session}&server=${encodeURIComponent(server)}`);
  const stream = execFileSync(shareTool, ["dump", `nats://127.0.0.1:${ports.client}`, session]).toString();
  await until(() => downloads["Painted.bas"], "the watching page's save").catch(() => {});
  check(downloads["Painted.bas"]?.equals(fs.readFileSync(path.join(work, "Painted.bas"))),
        "the page watching the session saves the painter's Painted.bas byte for byte");
  // The run after the played one starts with an empty prompt box (rows 300 to 410): the played
  // one ended exactly as the painter's did (its digest held), or the box would say how it did not.
  const promptBox = (rgb) => rgb.subarray(640 * 300 * 3, 640 * 411 * 3);
  await until(() => shown.evaluate(() => document.getElementById("faster-button").hidden), "the playing to end").catch(() => {});
  fs.writeFileSync(path.join(reference, "fresh.script"), "pass\nshot fresh.png\n");
  spawnSync(program, ["--script", "fresh.script"], { cwd: reference, env: { ...process.env, XDG_STATE_HOME: state } });
  const fresh = promptBox(decodePng(path.join(reference, "fresh.png")).rgb);
  await until(async () => (differing = differingPixels(promptBox(await canvasRgb(shown)), fresh)) === 0,
              "the run after the played one").catch(() => {});
  check(differing === 0, `the playing ends where the painter's run did, its digest held (${differing} pixels of the prompt box differ)`);
  check(shownErrors.length === 0, `the watching page logs no error: ${shownErrors.join("; ")}`);

  // A session whose painter stopped before its end: the person's first press takes over, and
  // the page's connection to the server ends there.
  const stalled = "stalled00001";
  execFileSync(shareTool, ["stream", `nats://127.0.0.1:${ports.client}`, stalled, "recording 1 500", "pass 20", "move 150 120", "pass 20"],
               { env: { ...process.env, RAVELPIX_SHARE_PASSWORD: password } });
  const taken = await browser.newPage();
  await taken.addInitScript(() => {
    window.sockets = [];
    const Socket = window.WebSocket;
    window.WebSocket = class extends Socket { constructor(...args) { super(...args); window.sockets.push(this); } };
  });
  await taken.goto(`${pageAddress}?watch=${stalled}&server=${encodeURIComponent(server)}`);
  const open = () => taken.evaluate(() => window.sockets.filter((socket) => socket.readyState !== WebSocket.CLOSED).length);
  await until(() => taken.evaluate(() => !document.getElementById("faster-button").hidden), "the stalled session to play");
  check(await open() === 1, "a page watching a session has its connection to the server");
  const box = await taken.locator("#screen").boundingBox();
  await taken.mouse.click(box.x + box.width / 2, box.y + box.height * 0.4);
  let left = -1;
  await until(async () => (left = await open()) === 0, "the connection to end at the take-over", 10).catch(() => {});
  check(left === 0, `taking over a watched session in the page ends its connection to the server (${left} open)`);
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
  pageServer.close();
}
process.exit(failures ? 1 : 0);
