// The page in each engine (Chromium, Firefox ESR, WebKitGTK), held to `ravelpix --script`: one
// first visit, in a fresh profile, does the cases in turn: each file of the site asked for
// once; a PNG and an image program opened with Open; a stroke; a reload that brings the
// picture back; the exit save, byte for byte the native file; whole device pixels at device
// scales 1 and 2; an idle page's CPU beside a blank page's; no console error. And in WebKitGTK
// with an HTTP cache, as a user's browser has one, a first visit of `make serve-web`: each
// file asked for once.
// Usage: node web_engines_test.mjs PROGRAM SITE_FOLDER PNG_SAMPLES_PROGRAM [ENGINE...]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { childrenCpuSeconds, engines, launch, webkitVisitWithCache } from "./engines.mjs";
import { decodePng } from "./screen_png.mjs";
import { serveSite, serveWeb } from "./site_server.mjs";

const [program, site, pngSamples] = process.argv.slice(2, 5).map((argument) => path.resolve(argument));
const chosen = process.argv.length > 5 ? process.argv.slice(5) : engines;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ravelpix-engines-"));
let failures = 0;
const check = (engine, ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${engine}: ${what}`); if (!ok) failures++; };

// The files the page opens: a PNG and an image program the native program saved.
execFileSync(pngSamples, [work]);
const png = path.join(work, "small.png");
fs.writeFileSync(path.join(work, "draw.script"), ["move 150 120", "down", "move 210 180", "pass 3", "up", "pass",
  "key esc", "pass", "type y", "key enter", "type Drawn", "key enter", "pass 2", "key space", ""].join("\n"));
execFileSync(program, ["--script", "draw.script"], { cwd: work });
const bas = path.join(work, "Drawn.bas");

// What the page is given and the same in the headless host: screen pixels of a stroke.
const stroke = [[70, 50], [120, 90], [200, 160], [230, 200]];
const nativeLines = ["clock 12:00:00", "drop small.png", "pass 2", "shot png.png", "drop Drawn.bas", "pass 2", "shot bas.png",
  `move ${stroke[0].join(" ")}`, "pass", "down", "pass 2", ...stroke.slice(1).flatMap((point) => [`move ${point.join(" ")}`, "pass 2"]),
  "up", "pass 2", "shot stroke.png", "key esc", "pass", "type y", "key enter", "type Stroke", "key enter", "pass 2", "key space"];
const native = path.join(work, "native");
fs.mkdirSync(native);
fs.copyFileSync(png, path.join(native, "small.png"));
fs.copyFileSync(bas, path.join(native, "Drawn.bas"));
fs.writeFileSync(path.join(native, "run.script"), nativeLines.join("\n") + "\n");
execFileSync(program, ["--script", "run.script"], { cwd: native });
const nativeShot = (name) => decodePng(path.join(native, name)).rgb;

// ---- In the page ---------------------------------------------------------------------------
// Until a condition in the page holds.
async function pageUntil(page, condition, argument, what) {
  for (const start = Date.now(); !(await page.evaluate(condition, argument));) {
    if (Date.now() - start > 15000) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
const ready = (page) => pageUntil(page, () => window.ravelpix !== undefined && window.ravelpix.frames() > 0, undefined, "the first frame");
const settle = (page) => pageUntil(page, () => window.ravelpix.settled(), undefined, "the passes");
async function step(page, passes) {
  await page.evaluate((n) => window.ravelpix.step(n), passes);
  await settle(page);
}
// Counts the pointer events the screen got and keeps what the page hands over as downloads;
// the question before a reload with unsaved changes is not asked (Chromium's test answers it).
const watchPage = (page) => page.evaluate(() => {
  addEventListener("beforeunload", (event) => event.stopImmediatePropagation(), true);
  window.pointerSeen = 0;
  for (const type of ["mousedown", "mousemove", "mouseup"]) addEventListener(type, () => window.pointerSeen++);
  window.downloads = [];
  const blobs = new Map();
  const create = URL.createObjectURL;
  URL.createObjectURL = (blob) => { const url = create(blob); blobs.set(url, blob); return url; };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download && blobs.has(this.href))
      blobs.get(this.href).arrayBuffer().then((bytes) => window.downloads.push({ name: this.download, bytes: Array.from(new Uint8Array(bytes)) }));
    return click.call(this);
  };
  return true;
});
async function pointer(page, action, x, y) {
  const seen = await page.evaluate(() => window.pointerSeen);
  await page.mouse(action, x, y);
  await pageUntil(page, (before) => window.pointerSeen > before, seen, "the pointer event");
}
// The canvas as RGB triples; the part of it that holds the picture.
const canvasOf = async (page) => Buffer.from(await page.evaluate(() => {
  const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 640, 480).data;
  let text = "";
  for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
  return btoa(text);
}), "base64");
const pictureOf = (rgb) => Buffer.concat(Array.from({ length: 200 }, (_, y) => rgb.subarray(((y + 20) * 640 + 50) * 3, ((y + 20) * 640 + 250) * 3)));
const differing = (a, b) => { let n = 0; for (let i = 0; i < a.length; i += 3) if (a.compare(b, i, i + 3, i, i + 3)) n++; return n; };
const screenBox = (page) => page.evaluate(() => { const box = document.getElementById("screen").getBoundingClientRect(); return [box.left, box.top, box.width, box.height]; });

// Every device pixel of the screen the colour of its screen pixel, scale of them a side.
async function wholePixels(engine, page, scale) {
  await ready(page);
  const [left, top, width] = await screenBox(page);
  const canvas = await canvasOf(page);
  const shot = decodePng(await page.screenshot());
  const whole = Math.round(width * scale / 640), x0 = Math.round(left * scale), y0 = Math.round(top * scale);
  let wrong = 0;
  for (let y = 0; y < 480 * whole; y++)
    for (let x = 0; x < 640 * whole; x++) {
      const s = ((y0 + y) * shot.width + x0 + x) * 3, c = ((y / whole | 0) * 640 + (x / whole | 0)) * 3;
      if (shot.rgb[s] !== canvas[c] || shot.rgb[s + 1] !== canvas[c + 1] || shot.rgb[s + 2] !== canvas[c + 2]) wrong++;
    }
  check(engine, wrong === 0, `device scale ${scale}: ${whole} device pixels a screen pixel, every one (${wrong} device pixels differ)`);
}

async function cpuOver(seconds) {
  await new Promise((resolve) => setTimeout(resolve, 1000)); // what the last page left to do
  const before = childrenCpuSeconds(), start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  return (childrenCpuSeconds() - before) / ((Date.now() - start) / 1000);
}

// Each file of a first visit asked for once, but those in again.
function askedOnce(engine, requests, again) {
  const asked = {};
  for (const request of requests) asked[request] = (asked[request] || 0) + 1;
  const twice = Object.entries(asked).filter(([file, count]) => count > 1 && !again.includes(file)).map(([file, count]) => `${file} ${count} times`);
  check(engine, twice.length === 0, `a first visit asks for each file once${again.length ? " but " + again.join(" ") : ""} ` +
        `(${Object.entries(asked).map(([file, count]) => count > 1 ? `${file} ${count}x` : file).join(" ")})${twice.length ? ": " + twice.join(", ") : ""}`);
}

const idleSeconds = 3;
async function tryEngine(engine) {
  const { server, address, requests } = await serveSite(site);
  const started = Date.now();
  const browser = await launch(engine);
  try {
    const page = await browser.newPage({ width: 1300, height: 1040 });
    // A first visit: the site kept by the service worker, each file asked for once.
    await page.goto(address + "index.html?step");
    await ready(page);
    await pageUntil(page, async () => (await navigator.serviceWorker.getRegistration())?.active?.state === "activated",
                    undefined, "the service worker");
    // WebKitGTK's sessions under automation have no HTTP cache at all: its service worker asks
    // again for what the browser fetched (the page, its script and its icon; small, and kept).
    // With a cache, as a user's browser has one, it asks for each once (below).
    askedOnce(engine, requests, engine === "webkit" ? ["/", "/index.html", "/page.js", "/ravelpix.svg"] : []);

    await watchPage(page);
    await page.evaluate(() => window.ravelpix.setClock(12 * 3600));
    // Open: a PNG and an image program, read as the native program reads a dropped file.
    for (const [file, shot] of [[png, "png.png"], [bas, "bas.png"]]) {
      await page.setFiles("#open", file);
      await pageUntil(page, (name) => { try { return window.Module.FS.readdir("/drops").includes(name); } catch (error) { return false; } },
                      path.basename(file), "the opened file");
      await step(page, 2);
      const wrong = differing(nativeShot(shot), await canvasOf(page));
      check(engine, wrong === 0, `Open ${path.basename(file)}: the screen as native (${wrong} pixels differ)`);
    }
    // A stroke with the mouse.
    const [left, top, width, height] = await screenBox(page);
    const at = ([x, y]) => [left + (x + 0.5) * width / 640, top + (y + 0.5) * height / 480];
    await pointer(page, "move", ...at(stroke[0]));
    await step(page, 1);
    await pointer(page, "down");
    await step(page, 2);
    for (const point of stroke.slice(1)) {
      await pointer(page, "move", ...at(point));
      await step(page, 2);
    }
    await pointer(page, "up");
    await step(page, 2);
    const painted = await canvasOf(page);
    const wrong = differing(nativeShot("stroke.png"), painted);
    check(engine, wrong === 0, `a stroke: the screen as native (${wrong} pixels differ)`);

    // A reload brings the unsaved picture back; its exit save is the native file.
    await page.reload();
    await ready(page);
    check(engine, pictureOf(await canvasOf(page)).equals(pictureOf(painted)), "a reload brings the unsaved picture back");
    await watchPage(page);
    await page.evaluate(() => document.getElementById("screen").focus());
    for (const [kind, what] of [["press", "Escape"], ["type", "y"], ["press", "Enter"], ["type", "Stroke"], ["press", "Enter"]]) {
      await page[kind](what);
      await settle(page);
    }
    await step(page, 2);
    await pageUntil(page, () => window.downloads.length > 0, undefined, "the download");
    const [saved] = await page.evaluate(() => window.downloads);
    check(engine, saved.name === "Stroke.bas" && Buffer.from(saved.bytes).equals(fs.readFileSync(path.join(native, "Stroke.bas"))),
          `the exit save ${saved.name}: the native file byte for byte`);
    const errors = [...page.errors, ...(page.consoleErrors ? page.consoleErrors() : [])];
    await page.close();

    // An idle page beside a blank page, in the same browser.
    const blank = await browser.newPage({ width: 1300, height: 1040 });
    await blank.goto("about:blank");
    const blankCpu = await cpuOver(idleSeconds);
    await blank.close();
    const idle = await browser.newPage({ width: 1300, height: 1040 });
    await idle.goto(address + "index.html");
    await ready(idle);
    const idleCpu = await cpuOver(idleSeconds);
    errors.push(...idle.errors, ...(idle.consoleErrors ? idle.consoleErrors() : []));
    await idle.close();
    // A page that never settles takes a core or more; one that wakes once a second for the
    // clock costs a few per cent at most (WebKitGTK repaints its window in software).
    check(engine, idleCpu - blankCpu < 0.25, `an idle page ${(idleCpu * 100).toFixed(2)} % of a core, a blank page ${(blankCpu * 100).toFixed(2)} %`);

    // Whole device pixels at device scales 1 and 2 (WebKitGTK's scale is set when it starts).
    if (engine === "webkit") {
      const page1 = await browser.newPage({ width: 1300, height: 1040 });
      await page1.goto(address + "index.html?step");
      await wholePixels(engine, page1, 1);
      await page1.close();
    } else {
      for (const scale of [1, 2]) {
        const scaled = await browser.newPage({ width: 1300, height: 1040, scale });
        await scaled.goto(address + "index.html?step");
        await wholePixels(engine, scaled, scale);
        errors.push(...scaled.errors);
        await scaled.close();
      }
    }
    check(engine, errors.length === 0, `no console error${errors.length ? ": " + errors.slice(0, 3).join(" | ") : ""}`);
  } finally {
    await browser.close();
  }
  if (engine === "webkit") {
    const scaled = await launch("webkit", { scale: 2 });
    try {
      const page = await scaled.newPage({ width: 1000, height: 800 });
      await page.goto(address + "index.html?step");
      await wholePixels(engine, page, 2);
    } finally {
      await scaled.close();
    }
    const served = await serveWeb(site);
    try {
      await webkitVisitWithCache(served.address);
      askedOnce("webkit with an HTTP cache, make serve-web", served.requests, []);
    } finally {
      served.stop();
    }
    console.log("     webkit: no touch events in WebKitGTK (its WebDriver touch pointers arrive as mouse events): touch is tried in Chromium");
  }
  server.close();
  console.log(`     ${engine}: ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

try {
  for (const engine of chosen) {
    try {
      await tryEngine(engine);
    } catch (error) {
      check(engine, false, `ran to the end: ${error.stack || error}`);
    }
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${failures === 0 ? "web engines test passed" : failures + " failure(s)"}`);
process.exit(failures === 0 ? 0 : 1);
