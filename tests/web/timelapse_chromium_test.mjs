// A time-lapse as Debian's Chromium reads it: every frame decoded by the browser's own GIF
// decoder (ImageDecoder), composed, must equal the frame ImageMagick composes from the same
// file, with the same delay, looping forever, and the page must log nothing while it shows it.
// Usage: node timelapse_chromium_test.mjs PROGRAM SCRIPT
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, serveSite } from "./site_server.mjs";

const [program, script] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ravelpix-timelapse-"));
let failures = 0;
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) failures++; };

// ImageMagick's frames, composed, as PPM files; its delays in hundredths of a second.
function magickFrames(gif, folder) {
  fs.mkdirSync(folder);
  execFileSync("convert", [gif, "-coalesce", path.join(folder, "frame-%04d.ppm")]);
  const delays = execFileSync("identify", ["-format", "%T\n", gif]).toString().trim().split("\n").map(Number);
  const frames = fs.readdirSync(folder).sort().map((name) => {
    const bytes = fs.readFileSync(path.join(folder, name));
    const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(bytes.toString("latin1", 0, 32));
    return { width: Number(header[1]), height: Number(header[2]), rgb: bytes.subarray(header[0].length) };
  });
  return { frames, delays };
}

const site = path.join(work, "site");
fs.mkdirSync(site);
fs.writeFileSync(path.join(site, "index.html"), "<!doctype html><title>time-lapse</title><link rel=icon href=\"data:,\"><img id=lapse>\n");
const runs = [["screen", []], ["canvas", ["--canvas", "--speed", "2"]]];
for (const [name, options] of runs)
  execFileSync(path.resolve(program), ["--timelapse", path.join(site, `${name}.gif`), ...options, path.resolve(script)], { cwd: work });

const { server, address } = await serveSite(site);
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  const logged = [];
  page.on("console", (message) => logged.push(`${message.type()}: ${message.text()}`));
  page.on("pageerror", (error) => logged.push(`error: ${error.message}`));
  await page.goto(address);
  for (const [name] of runs) {
    const magick = magickFrames(path.join(site, `${name}.gif`), path.join(work, name));
    const shown = await page.evaluate(async (file) => {
      const image = document.getElementById("lapse");
      image.src = file;
      await image.decode();
      const data = await (await fetch(file)).arrayBuffer();
      const decoder = new ImageDecoder({ data, type: "image/gif" });
      await decoder.tracks.ready;
      await decoder.completed;
      const track = decoder.tracks.selectedTrack;
      const frames = [];
      for (let i = 0; i < track.frameCount; i++) {
        const { image: frame, complete } = await decoder.decode({ frameIndex: i });
        const canvas = new OffscreenCanvas(frame.displayWidth, frame.displayHeight);
        const context = canvas.getContext("2d");
        context.drawImage(frame, 0, 0);
        const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
        const rgb = new Uint8Array(rgba.length / 4 * 3);
        for (let p = 0, q = 0; p < rgba.length; p += 4, q += 3) rgb.set(rgba.subarray(p, p + 3), q);
        const digest = Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", rgb)),
                                  (byte) => byte.toString(16).padStart(2, "0")).join("");
        frames.push({ complete, width: canvas.width, height: canvas.height, duration: frame.duration, digest });
        frame.close();
      }
      return { width: image.naturalWidth, height: image.naturalHeight, repetitions: track.repetitionCount, frames };
    }, `${name}.gif`);
    const size = name === "canvas" ? 201 : 640;
    check(shown.width === size, `${name}: the page shows the GIF, ${shown.width} pixels wide`);
    check(shown.repetitions === Infinity, `${name}: it loops forever`);
    check(shown.frames.length === magick.frames.length && shown.frames.length > 5,
          `${name}: ${shown.frames.length} frames in Chromium, ${magick.frames.length} in ImageMagick`);
    let same = 0, timed = 0;
    shown.frames.forEach((frame, i) => {
      const theirs = magick.frames[i];
      if (frame.complete && theirs && frame.width === theirs.width && frame.height === theirs.height &&
          frame.digest === crypto.createHash("sha256").update(theirs.rgb).digest("hex")) same++;
      if (frame.duration === magick.delays[i] * 10000) timed++;
    });
    check(same === shown.frames.length, `${name}: every composed frame as ImageMagick composes it (${same})`);
    check(timed === shown.frames.length, `${name}: every delay as ImageMagick reads it (${timed})`);
  }
  check(logged.length === 0, `the page logged nothing${logged.length ? ": " + logged.join("; ") : ""}`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
if (failures) { console.log(`${failures} failure(s)`); process.exit(1); }
