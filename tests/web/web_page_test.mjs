// The page as people on phones, tablets and desktops meet it, in Debian's Chromium with real
// input events: touch strokes, typing through an on-screen keyboard's text alone, whole device
// pixels, the copy kept over a reload, the question before a tab with changes closes, keyboard
// reach, PNGs opened as the headless host opens them, the site offline, and the words the page
// has when it cannot run. Wherever it can, it is held to `ravelpix --script`.
// Usage: node web_page_test.mjs PROGRAM SITE_FOLDER PNG_SAMPLES_PROGRAM
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import AxeBuilder from "@axe-core/playwright";
import { canvasRgb, decodePng, differingPixels, settle, shown, step, touchesOf } from "./screen_png.mjs";
import { launchChromium, serveSite } from "./site_server.mjs";

const [program, site, pngSamples] = process.argv.slice(2).map((argument) => path.resolve(argument));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ravelpix-page-"));
let failures = 0;
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) failures++; };

// A headless run of a script in a folder of its own; the folder, with its shots and files.
let runs = 0;
function headless(lines, files = {}) {
  const folder = path.join(work, "run-" + ++runs);
  fs.mkdirSync(folder);
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  fs.writeFileSync(path.join(folder, "run.script"), lines.join("\n") + "\n");
  try { execFileSync(program, ["--script", "run.script"], { cwd: folder, stdio: "pipe" }); } catch (error) {
    if (error.status !== 3) throw error; // a script may end while the program waits
  }
  return folder;
}
const shotOf = (folder, name) => decodePng(path.join(folder, name)).rgb;

const errors = [];
function watch(page, what) {
  page.on("console", (message) => { if (message.type() === "error") errors.push(`${what}: ${message.text()}`); });
  page.on("pageerror", (error) => errors.push(`${what}: ${error.message}`));
}
async function openPage(browser, address, options, query = "?step") {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  watch(page, JSON.stringify(options.viewport || {}));
  await page.goto(address + "index.html" + query);
  await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
  return { context, page };
}
// Until a condition in this process holds (a download has come), polled.
async function until(condition, what) {
  for (const start = Date.now(); !(await condition());) {
    if (Date.now() - start > 10000) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
// Whether the picture on the canvas has any pixel that is not black.
const canvasPainted = () => {
  const data = document.getElementById("screen").getContext("2d").getImageData(50, 20, 201, 201).data;
  for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) return true;
  return false;
};
// Whether closing the page asks first: the page is then still open.
async function closingAsks(page) {
  const asked = page.waitForEvent("dialog").then((dialog) => { dialog.dismiss(); return dialog.type() === "beforeunload"; });
  const closed = page.waitForEvent("close").then(() => false);
  await page.close({ runBeforeUnload: true });
  return Promise.race([asked, closed]);
}
// The 201 x 201 pixels of the picture on the canvas.
async function canvasOf(page) {
  const rgb = await canvasRgb(page);
  const rows = [];
  for (let y = 20; y <= 220; y++) rows.push(rgb.subarray((y * 640 + 50) * 3, (y * 640 + 251) * 3));
  return Buffer.concat(rows);
}
async function screenBox(page) {
  return page.locator("#screen").boundingBox();
}
// The exit offer answered "y" and NAME, in a page that runs on its own: the save's download.
async function saveAtExit(page, box, name) {
  await page.mouse.click(box.x + 10.5 * box.width / 640, box.y + 10.5 * box.height / 480);
  await page.waitForFunction(() => window.ravelpix.waiting());
  await page.keyboard.type("y"); await page.keyboard.press("Enter");
  const download = page.waitForEvent("download");
  await page.keyboard.type(name); await page.keyboard.press("Enter");
  return download;
}
// The screen pixel a page point falls on, as the page computes it.
const screenPixel = (box, x, y) => [Math.floor((x - box.x) * 640 / box.width), Math.floor((y - box.y) * 480 / box.height)];

// ---- PNG files for the Open control and drops ----------------------------------------------
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}
// A PNG of width x height, colour type and depth, its rows from row(y) (bytes without the
// filter byte), with extra chunks before the data.
function png(width, height, colourType, depth, row, extra = []) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = depth;
  header[9] = colourType;
  const rows = [];
  for (let y = 0; y < height; y++) rows.push(Buffer.from([0]), Buffer.from(row(y)));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), ...extra,
                        chunk("IDAT", zlib.deflateSync(Buffer.concat(rows))), chunk("IEND", Buffer.alloc(0))]);
}
const u32 = (...values) => { const b = Buffer.alloc(4 * values.length); values.forEach((v, i) => b.writeUInt32BE(v, 4 * i)); return b; };
// Colours between the screen's, where a colour chunk taken into account would change the choice.
const gradient = (y) => Array.from({ length: 210 * 3 }, (_, i) => ((i / 3 | 0) * 3 + y * 5 + (i % 3) * 70) & 255);
function pngFiles() {
  const samples = path.join(work, "samples");
  fs.mkdirSync(samples);
  execFileSync(pngSamples, [samples]);
  const files = {
    "gamma1.png": png(210, 210, 2, 8, gradient, [chunk("gAMA", u32(100000))]),
    "magick.png": png(210, 210, 2, 8, gradient, [chunk("gAMA", u32(45455)),
      chunk("cHRM", u32(31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000))]),
    "iccp.png": png(210, 210, 2, 8, gradient, [chunk("iCCP", Buffer.concat([Buffer.from("grey\0\0", "latin1"),
      zlib.deflateSync(Buffer.alloc(132))]))]),
    // 16-bit grey at values just past a half: cut they would be one lower.
    "grey16.png": png(210, 210, 0, 16, (y) => { const r = Buffer.alloc(420); for (let x = 0; x < 210; x++) r.writeUInt16BE(((x + y) % 255) * 257 + 129 + (x % 2), 2 * x); return r; }),
    "palette.png": png(210, 210, 3, 8, (y) => Array.from({ length: 210 }, (_, x) => (x + y) % 7),
      [chunk("PLTE", Buffer.from([10, 200, 30, 250, 250, 10, 120, 60, 200, 0, 0, 0, 255, 255, 255, 128, 128, 128, 200, 90, 90]))]),
    "alpha.png": png(210, 210, 6, 8, (y) => Array.from({ length: 210 * 4 }, (_, i) => i % 4 === 3 ? (y * 3 + i) & 255 : 250)),
    "not-a-png.png": Buffer.from("this is a text file, not a picture\n"),
  };
  for (const name of ["huge.png", "big-interlaced.png", "small.png", "truncated.png", "bad-crc.png", "bad-data.png", "header-only.png"])
    files[name] = fs.readFileSync(path.join(samples, name));
  return files;
}

// ---- The tests ----------------------------------------------------------------------------
const { server, address } = await serveSite(site);
const browser = await launchChromium();
try {
  // Touch strokes on a phone held upright and on its side, equal to the same strokes in the
  // headless host; a second finger while one is down does nothing.
  for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
    const { context, page } = await openPage(browser, address, { viewport, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    const box = await screenBox(page);
    const cdp = await context.newCDPSession(page);
    await page.evaluate(() => window.ravelpix.setClock(12 * 3600));
    const touch = await touchesOf(page, cdp);
    const at = (sx, sy) => [Math.round(box.x + (sx + 0.5) * box.width / 640), Math.round(box.y + (sy + 0.5) * box.height / 480)];
    const stroke = [[60, 40], [90, 70], [140, 60], [200, 150], [120, 200]].map(([x, y]) => at(x, y));
    const lines = ["clock 12:00:00"];
    await touch("touchStart", [stroke[0]]);
    lines.push(`move ${screenPixel(box, ...stroke[0]).join(" ")}`, "down", "pass 2");
    await step(page, 2);
    // A second finger comes down elsewhere and moves along: nothing of it reaches the picture.
    await touch("touchStart", [stroke[0], at(400, 300)]);
    await step(page, 2);
    lines.push("pass 2");
    for (const [i, point] of stroke.slice(1).entries()) {
      await touch("touchMove", [point, at(400 + 10 * i, 300 - 5 * i)]);
      lines.push(`move ${screenPixel(box, ...point).join(" ")}`, "pass 2");
      await step(page, 2);
    }
    await touch("touchEnd", []);
    lines.push("up", "pass 2", "shot stroke.png");
    await step(page, 2);
    // A tap is a click: the blue swatch, then a tap on the canvas stamps blue.
    await page.touchscreen.tap(...at(60, 255));
    await step(page, 2);
    await page.touchscreen.tap(...at(180, 100));
    await step(page, 2);
    lines.push(`move ${screenPixel(box, ...at(60, 255)).join(" ")}`, "down", "pass", "up", "pass",
               `move ${screenPixel(box, ...at(180, 100)).join(" ")}`, "down", "pass", "up", "pass", "shot taps.png");
    const folder = headless(lines);
    const pageCanvas = await shown(page);
    const differing = differingPixels(shotOf(folder, "taps.png"), pageCanvas);
    if (differing && process.env.RAVELPIX_KEEP) { fs.writeFileSync(`/tmp/webshots/page-${viewport.width}.rgb`, pageCanvas); fs.copyFileSync(path.join(folder, "taps.png"), `/tmp/webshots/native-${viewport.width}.png`); fs.copyFileSync(path.join(folder, "run.script"), `/tmp/webshots/run-${viewport.width}.script`); }
    check(differing === 0, `${viewport.width} x ${viewport.height} at device scale 3: touch strokes and taps as native (${differing} pixels differ)`);
    await context.close();
  }

  // A quick click and a move away, all before the next pass: the click is one pass with the
  // button down where it was made, as in the headless host.
  {
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    const box = await screenBox(page);
    await page.evaluate(() => window.ravelpix.setClock(12 * 3600));
    await page.evaluate(() => {
      window.mouseMoves = 0;
      document.getElementById("screen").addEventListener("mousemove", () => window.mouseMoves++);
    });
    const moveTo = async (sx, sy) => {
      const seen = await page.evaluate(() => window.mouseMoves);
      await page.mouse.move(box.x + (sx + 0.5) * box.width / 640, box.y + (sy + 0.5) * box.height / 480);
      await page.waitForFunction((before) => window.mouseMoves > before, seen);
    };
    await moveTo(120, 100);
    await step(page, 1);
    await page.mouse.down();
    await page.mouse.up();
    await moveTo(200, 180);
    await step(page, 2);
    // Two quick clicks before the next pass: each has its passes, down and then up.
    for (const [x, y] of [[140, 100], [160, 120]]) {
      await moveTo(x, y);
      await page.mouse.down();
      await page.mouse.up();
    }
    await moveTo(200, 180);
    await step(page, 4);
    const folder = headless(["clock 12:00:00", "move 120 100", "pass", "down", "pass", "up", "move 200 180", "pass",
                             "move 140 100", "down", "pass", "up", "pass", "move 160 120", "down", "pass", "up", "move 200 180", "pass",
                             "shot click.png"]);
    const differing = differingPixels(shotOf(folder, "click.png"), await shown(page));
    check(differing === 0, `quick clicks with a move away before the next pass land where they were made, each its own (${differing} pixels differ)`);
    await context.close();
  }

  // A save through an on-screen keyboard's text alone (no keydowns), asked for with the End
  // control; then the same again with AltGr characters from a hardware keyboard.
  {
    const { context, page } = await openPage(browser, address, { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    const box = await screenBox(page);
    const cdp = await context.newCDPSession(page);
    await page.evaluate(() => window.ravelpix.setClock(12 * 3600));
    const downloads = [];
    page.on("download", (download) => downloads.push(download));
    // At a pixel's centre: its edge, k / 3 CSS pixels from the screen's, is not a number the
    // browser's coordinates hold exactly.
    await page.touchscreen.tap(box.x + 100.5 * box.width / 640, box.y + 100.5 * box.height / 480);
    await step(page, 2);
    const end = await page.locator("#end-button").boundingBox();
    await page.touchscreen.tap(end.x + end.width / 2, end.y + end.height / 2);
    await step(page, 1);
    await page.waitForFunction(() => document.activeElement === document.getElementById("typing"));
    check(true, "the field of the on-screen keyboard has focus while the exit offer waits");
    for (const text of ["y", "\n", "Tôuch", "x", "\n"]) {
      if (text === "x") { await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key: "Backspace", code: "Backspace", windowsVirtualKeyCode: 8 }); await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Backspace", code: "Backspace", windowsVirtualKeyCode: 8 }); }
      else await cdp.send("Input.insertText", { text });
      await settle(page);
    }
    await until(() => downloads.length > 0, "the download");
    const folder = headless(["clock 12:00:00", "move 100 100",
                             "down", "pass", "up", "pass", "key esc", "pass", "type y", "key enter", "type Tôuc", "key enter"]);
    const expected = fs.readdirSync(folder).filter((name) => name.endsWith(".bas"));
    const got = downloads[0] ? downloads[0].suggestedFilename() : "(none)";
    let same = false;
    if (downloads[0]) { const file = path.join(work, "typed.bas"); await downloads[0].saveAs(file); same = fs.readFileSync(file).equals(fs.readFileSync(path.join(folder, expected[0]))); }
    check(expected.length === 1 && got === expected[0] && same, `a save named through text input alone: ${got}, the native file byte for byte`);
    await context.close();
  }
  {
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    const box = await screenBox(page);
    await page.evaluate(() => window.ravelpix.setClock(12 * 3600));
    const downloads = [];
    page.on("download", (download) => downloads.push(download));
    await page.mouse.click(box.x + 10.5 * box.width / 640, box.y + 10.5 * box.height / 480);
    await step(page, 2);
    await page.keyboard.type("y");
    await page.keyboard.press("Enter");
    await page.keyboard.type("Alt");
    for (const key of ["@", "{"]) {
      await page.keyboard.down("Control"); await page.keyboard.down("Alt");
      await page.keyboard.press(key);
      await page.keyboard.up("Alt"); await page.keyboard.up("Control");
    }
    await page.keyboard.press("Enter");
    await settle(page);
    await until(() => downloads.length > 0, "the download");
    const folder = headless(["clock 12:00:00", "move 10 10", "down", "pass", "up", "pass 1", "type y", "key enter", "type Alt@{", "key enter"]);
    const expected = fs.readdirSync(folder).filter((name) => name.endsWith(".bas"));
    check(downloads.length === 1 && downloads[0].suggestedFilename() === expected[0],
          `AltGr characters (Ctrl+Alt) reach a name entry: ${downloads[0] ? downloads[0].suggestedFilename() : "(none)"}`);
    await context.close();
  }

  // Whole device pixels: every screen pixel the same number of device pixels in a screenshot,
  // at the device scales of laptops, tablets and phones held sideways, where a CSS size of
  // 640 x whole / scale pixels is not whole in the engine's layout units (1/64 px).
  const laptop = { width: 1366, height: 768 }, tablet = { width: 1280, height: 800 };
  const phones = [{ width: 915, height: 412 }, { width: 844, height: 390 }];
  for (const [ratio, viewport] of [[1, laptop], [1.25, laptop], [1.5, laptop], [1.75, laptop], [2, laptop], [2.625, tablet],
                                   [2.625, phones[0]], [3, phones[1]], [4, phones[1]]]) {
    const { context, page } = await openPage(browser, address, { viewport, deviceScaleFactor: ratio });
    const box = await screenBox(page);
    const canvas = await shown(page);
    const shot = decodePng(await page.screenshot());
    const scale = Math.round(box.width * ratio / 640), left = Math.round(box.x * ratio), top = Math.round(box.y * ratio);
    let differing = 0;
    for (let y = 0; y < 480 * scale; y++)
      for (let x = 0; x < 640 * scale; x++) {
        const s = ((top + y) * shot.width + left + x) * 3, c = ((y / scale | 0) * 640 + (x / scale | 0)) * 3;
        if (shot.rgb[s] !== canvas[c] || shot.rgb[s + 1] !== canvas[c + 1] || shot.rgb[s + 2] !== canvas[c + 2]) differing++;
      }
    check(differing === 0 && scale >= 1 && Math.abs(box.width * ratio - 640 * scale) < 0.01,
          `${viewport.width} x ${viewport.height} at device scale ${ratio}: ${scale} device pixels a screen pixel, every one (${differing} device pixels differ)`);
    await context.close();
  }

  // The page as a web user meets it: its icons, its landmark, no timer of its own while idle,
  // no focus ring before the user moves focus, each download's URL let go, and axe finds no
  // WCAG violation.
  {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1300, height: 1040 } });
    await context.addInitScript(() => {
      window.timers = new Map();
      const set = window.setTimeout, clear = window.clearTimeout;
      window.setTimeout = (fn, ms, ...rest) => {
        const id = set(() => { window.timers.delete(id); fn(...rest); }, ms);
        window.timers.set(id, ms);
        return id;
      };
      window.clearTimeout = (id) => { window.timers.delete(id); clear(id); };
      const every = window.setInterval;
      window.setInterval = (fn, ms, ...rest) => { window.timers.set(-1, ms); return every(fn, ms, ...rest); };
      window.urls = new Set();
      const create = URL.createObjectURL, revoke = URL.revokeObjectURL;
      URL.createObjectURL = (blob) => { const url = create(blob); window.urls.add(url); return url; };
      URL.revokeObjectURL = (url) => { window.urls.delete(url); revoke(url); };
    });
    const page = await context.newPage();
    watch(page, "a web user");
    await page.goto(address + "index.html");
    await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
    const ring = await page.evaluate(() => [document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]);
    check(ring[0] === "screen" && ring[1] === "none", `at load the screen has focus without a ring (${ring.join(", ")})`);
    const inMain = await page.evaluate(() => ["screen", "typing", "bar"].every((id) => document.querySelector("main")?.contains(document.getElementById(id))));
    check(inMain, "the screen, the text field and the bar are in the page's main landmark");
    const manifest = await (await fetch(address + "manifest.webmanifest")).json();
    const icons = [...manifest.icons.filter((icon) => icon.type === "image/png"),
                   { src: await page.evaluate(() => document.querySelector("link[rel=apple-touch-icon]")?.getAttribute("href")), sizes: "180x180" }];
    const iconSizes = [];
    for (const icon of icons) {
      const response = await fetch(address + icon.src);
      const { width, height } = response.ok ? decodePng(Buffer.from(await response.arrayBuffer())) : { width: 0, height: 0 };
      iconSizes.push(`${icon.src} ${width}x${height}${icon.purpose === "maskable" ? " maskable" : ""}${`${width}x${height}` === icon.sizes ? "" : " (not " + icon.sizes + ")"}`);
    }
    check(["192x192", "512x512"].every((size) => icons.some((icon) => icon.sizes === size && icon.purpose === "any")) &&
          icons.some((icon) => icon.purpose === "maskable") && iconSizes.every((text) => !text.includes("(not")),
          `PNG icons and an apple-touch-icon: ${iconSizes.join(", ")}`);
    const pendingCopyTimers = () => page.evaluate(() => [...window.timers.values()].filter((ms) => ms >= 1000).length);
    check(await pendingCopyTimers() === 0, "an idle page sets no timer of its own");
    const box = await screenBox(page);
    await page.mouse.click(box.x + 100 * box.width / 640, box.y + 100 * box.height / 480);
    await page.waitForFunction(canvasPainted);
    check(await pendingCopyTimers() === 1, "after a change, one timer brings the copy up to date");
    await page.waitForFunction(() => [...window.timers.values()].every((ms) => ms < 1000), null, { timeout: 10000 })
      .then(() => check(true, "once the copy has stopped changing, the page sets no timer of its own again"),
            () => check(false, "once the copy has stopped changing, the page sets no timer of its own again"));
    await saveAtExit(page, box, "Icons");
    await page.waitForFunction(() => window.urls.size === 0, null, { timeout: 5000 })
      .then(() => check(true, "the download's URL is revoked"), () => check(false, "the download's URL is revoked"));
    const axe = await new AxeBuilder({ page }).withTags(["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"]).analyze();
    check(axe.violations.length === 0, `axe finds no WCAG violation${axe.violations.map((v) => ": " + v.id).join("")}`);
    await context.close();
  }

  // Keyboard reach: Tab leaves the screen for Open, which opens the file chooser on Enter,
  // with a visible focus ring; Shift+Tab comes back.
  {
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    let chosen = false;
    page.on("filechooser", () => { chosen = true; });
    await page.focus("#screen");
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => document.activeElement.id);
    const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    await page.keyboard.press("Enter");
    await until(() => chosen, "the file chooser").catch(() => {});
    check(focused === "open-button" && ring !== "none" && chosen, `Tab reaches Open (${focused}, outline ${ring}); Enter opens the file chooser`);
    await page.keyboard.press("Shift+Tab");
    const back = await page.evaluate(() => [document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]);
    check(back[0] === "screen" && back[1] !== "none", `Shift+Tab comes back to the screen, with a ring (${back.join(", ")})`);
    const role = await page.evaluate(() => ["role", "aria-label"].map((name) => document.getElementById("screen").getAttribute(name)));
    check(role[0] === "application" && role[1].length > 10, "the screen has a role and an accessible name");
    await context.close();
  }

  // PNGs through Open and by drop: the canvas and the saved file as in the headless host;
  // the broken ones refused with their reason in the prompt box.
  {
    const files = pngFiles();
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    await page.evaluate(() => window.ravelpix.setClock(12 * 3600));
    const box = await screenBox(page);
    const downloads = [];
    page.on("download", (download) => downloads.push(download));
    const lines = ["clock 12:00:00"];
    let saves = 0;
    const folderFiles = {};
    const shots = [];
    for (const [name, bytes] of Object.entries(files)) {
      folderFiles[name] = bytes;
      for (const way of ["open", "drop"]) {
        if (way === "open") {
          const chooser = page.waitForEvent("filechooser");
          await page.click("#open-button");
          await (await chooser).setFiles({ name, mimeType: "image/png", buffer: bytes });
        } else {
          await page.evaluate(([fileName, data]) => {
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array(data)], fileName, { type: "image/png" }));
            document.getElementById("screen").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
          }, [name, Array.from(bytes)]);
        }
        await page.waitForFunction((fileName) => { try { return window.Module.FS.readdir("/drops").includes(fileName); } catch (error) { return false; } }, name);
        await step(page, 2);
        lines.push(`drop ${name}`, "pass 2", `shot ${way}-${name}`);
        shots.push([`${way}-${name}`, await shown(page)]);
      }
      if (!name.includes("bad") && !name.includes("truncated") && !name.includes("not-a") && !name.includes("header")) {
        const saved = `Png${++saves}`;
        await page.mouse.click(box.x + 10.5 * box.width / 640, box.y + 10.5 * box.height / 480);
        await step(page, 2);
        await page.keyboard.type("y"); await page.keyboard.press("Enter");
        await page.keyboard.type(saved); await page.keyboard.press("Enter");
        await step(page, 2);
        lines.push("move 10 10", "down", "pass", "up", "pass", "type y", "key enter", `type ${saved}`, "key enter", "pass 2");
      }
    }
    await until(() => downloads.length >= saves, "the downloads");
    const folder = headless(lines, folderFiles);
    for (const [shot, canvas] of shots) {
      const differing = differingPixels(shotOf(folder, shot), canvas);
      check(differing === 0, `${shot}: the screen as native (${differing} pixels differ)`);
    }
    let same = downloads.length === saves;
    for (const download of downloads) {
      const file = path.join(work, "png-" + download.suggestedFilename());
      await download.saveAs(file);
      same = same && fs.existsSync(path.join(folder, download.suggestedFilename())) &&
             fs.readFileSync(file).equals(fs.readFileSync(path.join(folder, download.suggestedFilename())));
    }
    check(same, `${saves} pictures opened from PNGs saved as the native files byte for byte`);
    await context.close();
  }

  // Names the browser would hand over as others are refused, and nothing is downloaded.
  {
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    const box = await screenBox(page);
    const downloaded = [];
    page.on("download", (download) => downloaded.push(download.suggestedFilename()));
    // The last name is a good one: once it is downloaded, the others would have been too.
    for (const name of ["..hidden", "~home", "a:b", "why?", "Good"]) {
      await page.mouse.click(box.x + 10.5 * box.width / 640, box.y + 10.5 * box.height / 480);
      await step(page, 2);
      await page.keyboard.type("y"); await page.keyboard.press("Enter");
      await page.keyboard.type(name); await page.keyboard.press("Enter");
      await step(page, 2);
    }
    await until(() => downloaded.length > 0, "the good name's download");
    downloaded.pop();
    check(downloaded.length === 0, `names a browser would change (leading dots or '~', ':', '?') are refused${downloaded.length ? ": " + downloaded.join(", ") : ""}`);
    await context.close();
  }

  // Nothing lost on reload: the picture comes back, and a normal end removes the copy; the tab
  // asks before it closes with unsaved changes, and not after a save.
  {
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } }, "");
    const box = await screenBox(page);
    const point = (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
    await page.mouse.move(...point(70, 50));
    await page.mouse.down();
    await page.mouse.move(...point(200, 180), { steps: 10 });
    await page.mouse.up();
    await page.waitForFunction(canvasPainted);
    const painted = await canvasOf(page);
    await page.reload();
    await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
    await page.waitForFunction(canvasPainted);
    check((await canvasOf(page)).equals(painted), "a reload brings the unsaved picture back");
    const said = await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith("ravelpix-copy-")).length);
    check(said === 1, "one copy in the browser's storage");
    await page.mouse.click(5, 5); // beside the screen: a page the user has not touched may close without asking
    // The question before closing.
    check(await closingAsks(page) && !page.isClosed(), "closing the tab with unsaved changes asks first");
    // A normal end removes the copy; then no question.
    await page.focus("#screen");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.ravelpix.waiting());
    await page.keyboard.type("n");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => !Object.keys(localStorage).some((key) => key.startsWith("ravelpix-copy-")), null, { timeout: 8000 })
      .then(() => check(true, "a normal end of the run removes the copy"), () => check(false, "a normal end of the run removes the copy"));
    await page.keyboard.press("Space");
    check(!await closingAsks(page) && page.isClosed(), "no question once nothing is unsaved");
    await context.close();
  }
  // An exit offer answered neither with a save nor a no ("Y") saves nothing, as the offer says,
  // and loses nothing: the next run starts on the picture, saying so, and the browser's copy
  // stays, over a reload too.
  {
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } }, "");
    const box = await screenBox(page);
    const point = (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
    const middleIs = (level) => page.waitForFunction((level) =>
      document.getElementById("screen").getContext("2d").getImageData(320, 240, 1, 1).data[0] === level, level);
    const copies = () => page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith("ravelpix-copy-")).length);
    await page.mouse.move(...point(70, 50));
    await page.mouse.down();
    await page.mouse.move(...point(200, 180), { steps: 10 });
    await page.mouse.up();
    await page.waitForFunction(canvasPainted);
    const painted = await canvasOf(page);
    await page.focus("#screen");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.ravelpix.waiting());
    await page.keyboard.type("Y");
    await page.keyboard.press("Enter");
    await middleIs(0); // the farewell
    await page.keyboard.press("Space");
    await middleIs(170); // the next run, its picture drawn with its first screen
    // The prompt box's first line: the box's grey where nothing is said.
    const rgb = await canvasRgb(page);
    const told = Array.from(rgb.subarray((312 * 640 + 17) * 3, (312 * 640 + 17) * 3 + 3)).join(" ");
    check((await canvasOf(page)).equals(painted) && told !== "170 170 170",
          `after a "Y" the next run starts on the unsaved picture, a line in the prompt box saying so (${told})`);
    await page.evaluate(() => window.ravelpix.keepNow());
    check(await copies() === 1, "the browser keeps its copy");
    await page.reload();
    await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
    await middleIs(170);
    check((await canvasOf(page)).equals(painted), "and a reload brings it back");
    await context.close();
  }
  {
    // Two tabs keep two copies; a new visit takes the copy of the tab that is gone, not the
    // one of the tab still open.
    const context = await browser.newContext({ viewport: { width: 1300, height: 1040 } });
    const tabs = [];
    for (const [x, y] of [[80, 60], [200, 180]]) {
      const page = await context.newPage();
      watch(page, "two tabs");
      await page.goto(address + "index.html");
      await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
      const box = await screenBox(page);
      await page.mouse.click(box.x + x * box.width / 640, box.y + y * box.height / 480);
      await page.waitForFunction(canvasPainted);
      await page.evaluate(() => window.ravelpix.keepNow());
      tabs.push({ page });
    }
    const pictureOf = async (page) => { const rgb = await canvasRgb(page); const rows = []; for (let y = 20; y <= 220; y++) rows.push(rgb.subarray((y * 640 + 50) * 3, (y * 640 + 251) * 3)); return Buffer.concat(rows); };
    const first = await pictureOf(tabs[0].page), second = await pictureOf(tabs[1].page);
    const copies = () => tabs[1].page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith("ravelpix-copy-")).length);
    check(await copies() === 2 && !first.equals(second), "two tabs keep a copy each");
    await tabs[0].page.close();
    const later = await context.newPage();
    watch(later, "a later visit");
    await later.goto(address + "index.html");
    await later.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
    await later.waitForFunction(canvasPainted);
    check((await pictureOf(later)).equals(first) && (await pictureOf(tabs[1].page)).equals(second) && await copies() === 2,
          "a later visit brings back the closed tab's picture, and the open tab keeps its own");
    await context.close();
  }
  {
    // After a save: no question.
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } }, "");
    const box = await screenBox(page);
    await page.mouse.click(box.x + 100 * box.width / 640, box.y + 100 * box.height / 480);
    await saveAtExit(page, box, "Kept");
    check(!await closingAsks(page) && page.isClosed(), "no question after a save");
    await context.close();
  }

  // The page without WebAssembly, and from file://, says so and how to serve it.
  {
    const context = await browser.newContext();
    await context.addInitScript(() => { delete window.WebAssembly; });
    const page = await context.newPage();
    watch(page, "no WebAssembly");
    await page.goto(address + "index.html");
    const text = await page.locator("#notice").textContent();
    check(/WebAssembly/.test(text) && await page.locator("#notice").isVisible(), "without WebAssembly the page says so");
    const local = await context.newPage();
    watch(local, "file://");
    await local.goto("file://" + path.join(site, "index.html"));
    check(/make serve-web/.test(await local.locator("#notice").textContent()) && !await local.locator("#screen").isVisible() &&
          !await local.locator("#open-button").isVisible(), "from file:// the page says how to serve it, and shows nothing else");
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}

// No jump on load: with page.js held back until the page has been painted, the screen is where
// it stays in that first paint (no layout shift at all).
{
  let release, held;
  const slow = await serveSite(site, (asked) => asked === "/page.js" ? held : null);
  const again = await launchChromium();
  try {
    for (const [viewport, mobile] of [[{ width: 390, height: 844 }, true], [{ width: 844, height: 390 }, true], [{ width: 1366, height: 768 }, false]]) {
      const context = await again.newContext({ viewport, deviceScaleFactor: mobile ? 3 : 1, isMobile: mobile, hasTouch: mobile });
      const page = await context.newPage();
      watch(page, "layout shift");
      held = new Promise((resolve) => { release = resolve; });
      await page.goto(slow.address + "index.html", { waitUntil: "commit" });
      await page.waitForFunction(() => performance.getEntriesByType("paint").length > 0);
      release();
      await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
      const shift = await page.evaluate(() => new Promise((resolve) => {
        let total = 0;
        new PerformanceObserver((list) => { for (const entry of list.getEntries()) total += entry.value; }).observe({ type: "layout-shift", buffered: true });
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => resolve(total), 0)));
      }));
      check(shift === 0, `${viewport.width} x ${viewport.height}: no layout shift on load (${shift.toFixed(3)})`);
      await context.close();
    }
  } finally {
    await again.close();
    slow.server.close();
  }
}

// Offline after one visit: the service worker keeps the site; a server that is gone serves nothing.
{
  const offline = await serveSite(site);
  const again = await launchChromium();
  try {
    const context = await again.newContext({ viewport: { width: 1300, height: 1040 } });
    const page = await context.newPage();
    watch(page, "offline");
    await page.goto(offline.address + "index.html");
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => (await caches.open("ravelpix-site").then((c) => c.keys())).length >= 6);
    offline.server.close();
    offline.server.closeAllConnections();
    await page.reload();
    await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0, null, { timeout: 10000 });
    const box = await screenBox(page);
    await page.mouse.click(box.x + 120 * box.width / 640, box.y + 120 * box.height / 480);
    check(await page.waitForFunction(canvasPainted).then(() => true, () => false),
          "with the server gone, the page loads from its kept copy and paints");
    await context.close();
  } finally {
    await again.close();
  }
}

// Installable, and `make serve-web` sends the files gzipped with their types.
{
  const served = await new Promise((resolve, reject) => {
    const child = spawn("python3", [path.join(path.dirname(new URL(import.meta.url).pathname), "../../scripts/serve-web.py"), site, "0"],
                        { stdio: ["ignore", "pipe", "ignore"] });
    child.stdout.on("data", (data) => { const port = /127\.0\.0\.1:(\d+)/.exec(data.toString()); if (port) resolve({ child, address: `http://127.0.0.1:${port[1]}/` }); });
    child.on("error", reject);
  });
  try {
    for (const [file, type] of [["ravelpix.wasm", "application/wasm"], ["", "text/html; charset=utf-8"], ["manifest.webmanifest", "application/manifest+json"]]) {
      const response = await fetch(served.address + file, { headers: { "Accept-Encoding": "gzip" } });
      const body = Buffer.from(await response.arrayBuffer()); // fetch takes the gzip off
      const original = fs.readFileSync(path.join(site, file || "index.html"));
      check(response.headers.get("content-encoding") === "gzip" && response.headers.get("content-type") === type && body.equals(original),
            `make serve-web sends ${file || "/"} gzipped as ${response.headers.get("content-type")}`);
    }
    const again = await launchChromium();
    const context = await again.newContext();
    const page = await context.newPage();
    watch(page, "installable");
    await page.goto(served.address);
    await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    // The test's browser profile is a private one, which Chromium never installs into.
    const installabilityErrors = (await cdp.send("Page.getInstallabilityErrors")).installabilityErrors
      .filter((error) => error.errorId !== "in-incognito");
    check(installabilityErrors.length === 0, `installable${installabilityErrors.length ? ": " + JSON.stringify(installabilityErrors) : ""}`);
    await again.close();
  } finally {
    served.child.kill();
  }
}

check(errors.length === 0, `no console error or uncaught exception${errors.length ? ": " + errors.slice(0, 5).join(" | ") : ""}`);
fs.rmSync(work, { recursive: true, force: true });
console.log(`${failures === 0 ? "web page test passed" : failures + " failure(s)"}`);
process.exit(failures === 0 ? 0 : 1);
