// The browser build against the headless host: one script, run by `ravelpix --script` and
// played into the page in its stepping mode through Debian's Chromium; the page's canvas must
// equal every screenshot pixel for pixel, and its downloads the saved files byte for byte.
// Usage: node web_equivalence_test.mjs PROGRAM SITE_FOLDER SCRIPT
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { canvasRgb, decodePng } from "./screen_png.mjs";
import { launchChromium, serveSite } from "./site_server.mjs";

const [program, site, script] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ravelpix-web-"));
let failures = 0;
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) failures++; };

// The headless run: its shots and files are what the page must show and hand over.
const headless = path.join(work, "headless");
fs.mkdirSync(headless);
execFileSync(program, ["--script", path.resolve(script)], { cwd: headless });

const { server, address } = await serveSite(site);
const browser = await launchChromium();
try {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1300, height: 1040 } });
  const page = await context.newPage();
  const downloads = [];
  page.on("download", (download) => downloads.push(download));
  await page.goto(address + "index.html?step");
  await page.waitForFunction(() => window.ravelpix !== undefined);
  const box = await page.locator("#screen").boundingBox();
  const scale = box.width / 640;
  const settle = () => page.waitForFunction(() => window.ravelpix.settled());
  const names = { esc: "Escape", enter: "Enter", backspace: "Backspace", tab: "Tab", space: " ", hash: "#" };
  let shots = 0;
  for (const text of fs.readFileSync(script, "utf8").split("\n")) {
    const line = text.replace(/^\s+/, "");
    if (line === "" || line.startsWith("#")) continue;
    const words = line.split("#")[0].trim().split(/\s+/);
    const verb = words[0];
    if (verb === "move") {
      await page.mouse.move(box.x + (+words[1] + 0.5) * scale, box.y + (+words[2] + 0.5) * scale);
    } else if (verb === "down" || verb === "up") {
      await page.mouse[verb]({ button: words[1] || "left" });
    } else if (verb === "pass") {
      const count = words[1] ? +words[1] : 1;
      await page.evaluate((n) => window.ravelpix.step(n), count);
      await settle();
    } else if (verb === "key") {
      for (const name of words.slice(1)) await page.keyboard.press(names[name] || name);
      await settle();
    } else if (verb === "type") {
      await page.keyboard.type(line.slice(5));
      await settle();
    } else if (verb === "clock") {
      const [h, m, s] = words[1].split(":").map(Number);
      await page.evaluate((t) => window.ravelpix.setClock(t), h * 3600 + m * 60 + s);
    } else if (verb === "shot") {
      await settle();
      await page.waitForTimeout(50); // one more frame for the last change to be drawn
      const canvas = await canvasRgb(page);
      const shot = decodePng(path.join(headless, words[1])).rgb;
      let differing = 0;
      for (let i = 0; i < shot.length; i += 3) if (shot.compare(canvas, i, i + 3, i, i + 3) !== 0) differing++;
      check(differing === 0, `the page shows ${words[1]} (${differing} pixels differ)`);
      shots++;
    }
  }
  const saved = fs.readdirSync(headless).filter((name) => name.endsWith(".bas")).sort();
  // Each save is a download, which may still be on its way.
  while (downloads.length < saved.length) await page.waitForEvent("download", { timeout: 10000 });
  const got = {};
  for (const download of downloads) {
    const file = path.join(work, "download-" + download.suggestedFilename());
    await download.saveAs(file);
    got[download.suggestedFilename()] = fs.readFileSync(file);
  }
  for (const name of saved)
    check(got[name] !== undefined && got[name].equals(fs.readFileSync(path.join(headless, name))),
          `the download ${name} is the saved file byte for byte`);
  check(shots > 0 && saved.length > 0, `${shots} screens and ${saved.length} files compared`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${failures === 0 ? "web equivalence test passed" : failures + " failure(s)"}`);
process.exit(failures === 0 ? 0 : 1);
