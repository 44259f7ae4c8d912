// The page's recordings and the controls for fingers, in Debian's Chromium as a phone (touch,
// device scale 3), held to `ravelpix --script` wherever it has an equal.
// Usage: node page_recordings_test.mjs PROGRAM SITE_FOLDER
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { canvasRgb, decodePng, differingPixels } from "./screen_png.mjs";
import { launchChromium, serveSite } from "./site_server.mjs";

const [program, site] = process.argv.slice(2).map((argument) => path.resolve(argument));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ravelpix-recordings-"));
let failures = 0;
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) failures++; };

// A headless run of a script in a folder of its own: the folder, with its shots and files.
let runs = 0;
function headless(lines) {
  const folder = path.join(work, "run-" + ++runs);
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, "run.script"), lines.join("\n") + "\n");
  try { execFileSync(program, ["--script", "run.script"], { cwd: folder, stdio: "pipe" }); } catch (error) {
    if (error.status !== 3) throw error; // a script may end while the program waits
  }
  return folder;
}

const errors = [];
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
async function openPage(browser, address, options = phone, query = "?step") {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(address + "index.html" + query);
  await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
  await page.evaluate(() => window.ravelpix.setClock(12 * 3600));
  return { context, page };
}
const settle = (page) => page.waitForFunction(() => window.ravelpix.settled());
async function step(page, passes) {
  await page.evaluate((n) => window.ravelpix.step(n), passes);
  await settle(page);
}
// The canvas once the last change is drawn.
async function shown(page) {
  await settle(page);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return canvasRgb(page);
}
// Where screen pixel (x, y) is on the page.
async function screenAt(page) {
  const box = await page.locator("#screen").boundingBox();
  return (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
}
// A tap near screen pixel (x, y), on whole CSS pixels as touches come; the pixel it lands on.
async function tapScreen(page, x, y) {
  const box = await page.locator("#screen").boundingBox();
  const point = [Math.round(box.x + (x + 0.5) * box.width / 640), Math.round(box.y + (y + 0.5) * box.height / 480)];
  await page.touchscreen.tap(...point);
  return [Math.floor((point[0] - box.x) * 640 / box.width), Math.floor((point[1] - box.y) * 480 / box.height)];
}
async function tapControl(page, id) {
  const box = await page.locator("#" + id).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}
const usable = (page, id) => page.evaluate((name) => !document.getElementById(name).disabled, id);

const { server, address } = await serveSite(site);
const browser = await launchChromium();
try {
  // Undo and Redo for fingers: as large as a fingertip, usable only when they would change
  // something, reached by Tab, and a tap on each does what Ctrl+Z and Ctrl+Y do.
  {
    const { context, page } = await openPage(browser, address);
    const sizes = await page.evaluate(() => ["undo-button", "redo-button"].map((id) => {
      const box = document.getElementById(id).getBoundingClientRect();
      return Math.min(box.width, box.height);
    }));
    check(sizes.every((size) => size >= 44), `Undo and Redo are at least 44 CSS px (${sizes.join(", ")})`);
    const states = [];
    const note = async (what) => states.push(`${what}: ${await usable(page, "undo-button") ? "U" : "-"}${await usable(page, "redo-button") ? "R" : "-"}`);
    await note("at the start");
    const taps = [];
    for (const [x, y] of [[80, 60], [150, 120]]) {
      taps.push(await tapScreen(page, x, y));
      await step(page, 2);
    }
    await note("after two taps");
    await tapControl(page, "undo-button");
    await step(page, 1);
    await note("after Undo");
    const undone = await shown(page);
    await tapControl(page, "undo-button");
    await step(page, 1);
    await note("after Undo again");
    await tapControl(page, "redo-button");
    await step(page, 1);
    await note("after Redo");
    const redone = await shown(page);
    await tapControl(page, "end-button");
    await step(page, 1);
    await note("while the exit offer asks");
    const expected = ["at the start: --", "after two taps: U-", "after Undo: UR", "after Undo again: -R", "after Redo: UR",
                      "while the exit offer asks: --"];
    check(states.join(" | ") === expected.join(" | "), `Undo and Redo usable only when they would act (${states.join(" | ")})`);
    const folder = headless(["clock 12:00:00", ...taps.flatMap((point) => [`move ${point.join(" ")}`, "down", "pass", "up", "pass"]),
                             "key ctrl+z", "pass", "shot undone.png", "key ctrl+z", "pass", "key ctrl+y", "pass", "shot redone.png"]);
    check(differingPixels(decodePng(path.join(folder, "undone.png")).rgb, undone) === 0 &&
          differingPixels(decodePng(path.join(folder, "redone.png")).rgb, redone) === 0,
          "a tap on Undo and on Redo does what Ctrl+Z and Ctrl+Y do natively");
    await context.close();
  }
  {
    // Tab reaches Undo and Redo once they are usable, between Open and End.
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    const at = await screenAt(page);
    await page.mouse.click(...at(100, 100));
    await step(page, 2);
    await page.focus("#screen");
    const order = [];
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press("Tab");
      order.push(await page.evaluate(() => document.activeElement.id));
    }
    check(order.join(" ") === "open-button undo-button end-button", `Tab goes on to Open, Undo and End (${order.join(" ")})`);
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    await step(page, 1);
    check(await usable(page, "redo-button") && !await usable(page, "undo-button") &&
          await page.evaluate(() => document.activeElement.id) === "screen",
          "Enter on Undo undoes; the control gone unusable hands the keys to the screen");
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}

check(errors.length === 0, `no console error or uncaught exception${errors.length ? ": " + errors.slice(0, 5).join(" | ") : ""}`);
fs.rmSync(work, { recursive: true, force: true });
console.log(`${failures === 0 ? "page recordings test passed" : failures + " failure(s)"}`);
process.exit(failures === 0 ? 0 : 1);
