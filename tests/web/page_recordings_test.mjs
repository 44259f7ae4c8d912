// The page's recordings and the controls for fingers, in Debian's Chromium as a phone (touch,
// device scale 3) and in Firefox ESR, held to `ravelpix --script` wherever it has an equal.
// Usage: node page_recordings_test.mjs PROGRAM SITE_FOLDER PNG_SAMPLES_PROGRAM
import { execFileSync, spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { decodePng, differingPixels, settle, shown, step, touchesOf } from "./screen_png.mjs";
import { launch } from "./engines.mjs";
import { launchChromium, serveSite } from "./site_server.mjs";

const [program, site, pngSamples] = process.argv.slice(2).map((argument) => path.resolve(argument));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ravelpix-recordings-"));
const samples = path.join(work, "samples");
fs.mkdirSync(samples);
execFileSync(pngSamples, [samples]);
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
async function openPage(browser, address, options = phone, query = "?step", requests = []) {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  page.on("request", (request) => requests.push(request.url()));
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(address + "index.html" + query);
  await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
  await page.evaluate(() => window.ravelpix.setClock(12 * 3600));
  return { context, page };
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
// The downloads a page has made, by name, as they come.
function downloadsOf(page) {
  const files = {};
  page.on("download", async (download) => {
    const file = path.join(work, "download-" + Date.now() + "-" + download.suggestedFilename());
    await download.saveAs(file);
    files[download.suggestedFilename()] = fs.readFileSync(file);
  });
  return files;
}
async function until(condition, what) {
  for (const start = Date.now(); !(await condition());) {
    if (Date.now() - start > 10000) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
// Whether `ravelpix --play` of a recording in a window of its own (under an Xvfb of its own)
// saves the file as expected; the window, which stays once the recording has run out, is then
// hung up on.
async function playedInWindow(name, recording, saved, expected) {
  const folder = path.join(work, "window-" + ++runs);
  fs.mkdirSync(path.join(folder, "state"), { recursive: true });
  fs.writeFileSync(path.join(folder, name), recording);
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                     { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await new Promise((resolve) => xvfb.stdio[3].on("data", (data) => resolve(data.toString().trim())));
  const window = spawn(program, ["--scale", "1", "--play", name], { cwd: folder, stdio: "ignore",
    env: { ...process.env, DISPLAY: ":" + display, XDG_STATE_HOME: path.join(folder, "state") } });
  try {
    await until(() => fs.existsSync(path.join(folder, saved)) && fs.readFileSync(path.join(folder, saved)).equals(expected),
                "the window's save").catch(() => {});
    return fs.existsSync(path.join(folder, saved)) && fs.readFileSync(path.join(folder, saved)).equals(expected);
  } finally {
    window.kill("SIGHUP");
    await new Promise((resolve) => window.exitCode !== null ? resolve() : window.on("exit", resolve));
    xvfb.kill();
  }
}

// The script with a shot after each of the pass lines that ends at one of the counts; and the
// counts of passes at the end of every pass or idle line, to choose from.
function passCounts(text) {
  const counts = [];
  let passes = 0;
  for (const line of text.split("\n")) {
    const words = line.trim().split(/\s+/);
    if (words[0] === "pass") passes += words[1] ? +words[1] : 1;
    else if (words[0] === "idle") passes += +words[1] * +words[2];
    else continue;
    counts.push(passes);
  }
  return counts;
}
function withShots(text, at) {
  const lines = [];
  let passes = 0;
  for (const line of text.split("\n")) {
    lines.push(line);
    const words = line.trim().split(/\s+/);
    if (words[0] === "pass") passes += words[1] ? +words[1] : 1;
    else if (words[0] === "idle") passes += +words[1] * +words[2];
    else continue;
    if (at.includes(passes)) lines.push(`shot at-${passes}.png`);
  }
  return lines.join("\n");
}
// The notice lines of a recording, their \xHH as the bytes they stand for.
const noticesOf = (recording) => [...recording.toString().matchAll(/^notice "(.*)"$/gm)]
  .map((match) => match[1].replace(/\\x([0-9a-f]{2})/gi, (_, hex) => String.fromCharCode(parseInt(hex, 16))));
// Opens a file with the Open control.
async function openFile(page, name, bytes) {
  const chooser = page.waitForEvent("filechooser");
  await page.click("#open-button");
  await (await chooser).setFiles({ name, mimeType: "text/plain", buffer: bytes });
}
// Drops a file on the page, once the page has handed it to the program.
const dropFile = (page, name, bytes) => page.evaluate(([fileName, data]) =>
  window.ravelpix.drop(new File([new Uint8Array(data)], fileName)), [name, Array.from(bytes)]);

// A recording replayed by `ravelpix --script` in a folder of its own, with a shot of its last
// screen: the folder, its status and what it said.
function replayed(name, recording) {
  const folder = path.join(work, "replay-" + ++runs);
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, name), Buffer.concat([recording, Buffer.from("shot last.png\n")]));
  const run = spawnSync(program, ["--script", name], { cwd: folder });
  return { folder, status: run.status, said: run.stderr.toString() };
}

const { server, address } = await serveSite(site);
const browser = await launchChromium();
try {
  // A session on a phone: a touch stroke, taps, a PNG opened, Undo and Redo tapped, a save named
  // through the on-screen keyboard's text; its recording, replayed natively, saves the same file
  // and ends on the page's last screen.
  {
    const { context, page } = await openPage(browser, address);
    const downloads = downloadsOf(page);
    const cdp = await context.newCDPSession(page);
    const box = await page.locator("#screen").boundingBox();
    const touch = await touchesOf(page, cdp);
    const at = (x, y) => [Math.round(box.x + (x + 0.5) * box.width / 640), Math.round(box.y + (y + 0.5) * box.height / 480)];
    const stroke = [[60, 40], [90, 70], [140, 60], [200, 150]];
    await touch("touchStart", [at(...stroke[0])]);
    await step(page, 2);
    for (const point of stroke.slice(1)) {
      await touch("touchMove", [at(...point)]);
      await step(page, 3);
    }
    await touch("touchEnd", []);
    await step(page, 2);
    // (Chromium makes no click of the first tap after a touch stroke sent this way: the taps
    // on the screen come first.)
    await tapScreen(page, 60, 255); // blue
    await step(page, 2);
    await tapScreen(page, 180, 100);
    await step(page, 2);
    const chooser = page.waitForEvent("filechooser");
    await tapControl(page, "open-button");
    await (await chooser).setFiles(path.join(samples, "small.png"));
    await page.waitForFunction(() => { try { return window.Module.FS.readdir("/drops").length > 2; } catch (error) { return false; } });
    await step(page, 2);
    await tapControl(page, "undo-button");
    await step(page, 1);
    await tapControl(page, "undo-button");
    await step(page, 1);
    await tapControl(page, "redo-button");
    await step(page, 1);
    // The title bar's Save area, then y and a name through the on-screen keyboard's text.
    await tapScreen(page, 10, 10);
    await step(page, 2);
    await page.waitForFunction(() => document.activeElement === document.getElementById("typing"));
    for (const text of ["y", "\n", "Tôuch", "\n"]) {
      await cdp.send("Input.insertText", { text });
      await settle(page);
    }
    await step(page, 2);
    await tapScreen(page, 120, 180);
    await step(page, 3);
    const last = await shown(page);
    await tapControl(page, "recording-button");
    await tapControl(page, "timelapse-button");
    // Named as the status panel names the picture.
    await until(() => downloads["Tôuch.bas"] && downloads["TôUCH.script"] && downloads["TôUCH.gif"],
                "the save, the recording and the time-lapse");
    const recording = downloads["TôUCH.script"];
    if (process.env.KEEP_RECORDING) fs.writeFileSync(process.env.KEEP_RECORDING, recording);
    const replay = replayed("TôUCH.script", recording);
    check(/^recording 1 500\n/.test(recording.toString()) && /\ndigest [0-9a-f]{64} [0-9a-f]{64}\n$/.test(recording.toString()),
          "the recording names its format and pass rate first and ends with what the run made so far");
    check(replay.status === 3 && !/did not replay exactly/.test(replay.said),
          `the recording replays natively to where the page stood (status ${replay.status}: ${replay.said.trim()})`);
    const saved = path.join(replay.folder, "Tôuch.bas");
    check(fs.existsSync(saved) && fs.readFileSync(saved).equals(downloads["Tôuch.bas"]), "the replay saves Tôuch.bas byte for byte as the page did");
    const differing = differingPixels(decodePng(path.join(replay.folder, "last.png")).rgb, last);
    check(differing === 0, `the replay ends on the page's last screen (${differing} pixels differ)`);
    check(await playedInWindow("TôUCH.script", recording, "Tôuch.bas", downloads["Tôuch.bas"]),
          "the page's recording played in the window (--play) saves Tôuch.bas byte for byte as the page did");
    const lapse = path.join(work, "native.gif");
    fs.writeFileSync(path.join(work, "TôUCH.script"), recording);
    spawnSync(program, ["--timelapse", lapse, path.join(work, "TôUCH.script")]);
    check(fs.existsSync(lapse) && fs.readFileSync(lapse).equals(downloads["TôUCH.gif"]),
          `the page's time-lapse is ravelpix --timelapse of its recording byte for byte (${downloads["TôUCH.gif"].length} bytes)`);
    await context.close();
  }

  // A reload goes on with the run where it stood: the picture, its name, what Undo takes back;
  // the recording downloaded after it replays natively to the page's files and last screen.
  {
    const { context, page } = await openPage(browser, address);
    const downloads = downloadsOf(page);
    const cdp = await context.newCDPSession(page);
    for (const [x, y] of [[70, 50], [60, 255], [150, 120]]) {
      await tapScreen(page, x, y);
      await step(page, 2);
    }
    await tapScreen(page, 10, 10); // the title bar's Save, named through the keyboard's text
    await step(page, 2);
    await page.waitForFunction(() => document.activeElement === document.getElementById("typing"));
    for (const text of ["y", "\n", "Kept", "\n"]) {
      await cdp.send("Input.insertText", { text });
      await settle(page);
    }
    await step(page, 2);
    await tapScreen(page, 200, 180);
    await step(page, 2);
    await until(() => downloads["Kept.bas"], "the save before the reload");
    const before = await shown(page);
    await page.evaluate(() => window.ravelpix.keepNow());
    await page.reload();
    await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
    await step(page, 2);
    const after = await shown(page);
    const canvasDiffers = (a, b) => { let n = 0; for (let y = 20; y <= 220; y++) n += a.compare(b, (y * 640 + 50) * 3, (y * 640 + 251) * 3, (y * 640 + 50) * 3, (y * 640 + 251) * 3) !== 0; return n; };
    check(canvasDiffers(before, after) === 0 && await usable(page, "undo-button"),
          "after a reload the run goes on: the same canvas, and Undo takes back what it did before");
    await tapControl(page, "undo-button");
    await step(page, 2);
    await tapScreen(page, 100, 200);
    await step(page, 2);
    const last = await shown(page);
    await tapControl(page, "recording-button");
    await until(() => downloads["KEPT.script"], "the recording after the reload");
    const replay = replayed("KEPT.script", downloads["KEPT.script"]);
    const saved = path.join(replay.folder, "Kept.bas");
    const differing = differingPixels(decodePng(path.join(replay.folder, "last.png")).rgb, last);
    check(replay.status === 3 && fs.existsSync(saved) && fs.readFileSync(saved).equals(downloads["Kept.bas"]) && differing === 0,
          `the recording after a reload replays natively to the save made before it and the page's last screen (status ${replay.status}, ${differing} pixels differ)`);
    check(Object.keys(downloads).filter((name) => name.endsWith(".bas")).length === 1, "the reload hands over no save again");
    await context.close();
  }

  {
    // A reload while a question waits comes back into it, with what was typed so far.
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    const downloads = downloadsOf(page);
    const at = await screenAt(page);
    await page.mouse.click(...at(100, 100));
    await step(page, 3);
    await page.keyboard.press("Escape");
    await step(page, 2);
    await page.keyboard.type("y");
    await page.keyboard.press("Enter");
    await page.keyboard.type("Hal");
    await settle(page);
    await page.evaluate(() => window.ravelpix.keepNow());
    await page.reload();
    await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
    const asking = await page.evaluate(() => window.ravelpix.waiting());
    await page.focus("#screen");
    await page.keyboard.type("f");
    await page.keyboard.press("Enter");
    await until(() => downloads["Half.bas"], "the save after the reload");
    const folder = headless(["clock 12:00:00", "move 100 100", "down", "pass", "up", "pass 2", "key esc", "pass", "type y",
                             "key enter", "type Half", "key enter"]);
    check(asking && downloads["Half.bas"].equals(fs.readFileSync(path.join(folder, "Half.bas"))),
          "a reload in the exit offer's name goes on with the letters typed: the native file byte for byte");
    await context.close();
  }

  // A window's recording opened in the page plays at its pace from the picture it opened, to
  // the screens and saves of `ravelpix --script`; Faster doubles its pace up to 64 times.
  {
    const session = fs.readFileSync(path.join(path.dirname(program), "../tests/scripts/recorded_session.script"), "utf8")
      .replace(/key n enter space\n?$/, "key y enter P l a y e d enter space\n");
    const counts = passCounts(session);
    const at = [counts[5], counts[Math.floor(counts.length / 2)], counts[counts.length - 3]];
    const folder = path.join(work, "session");
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, "session.script"), withShots(session, at));
    execFileSync(program, ["--script", "session.script"], { cwd: folder });
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    const downloads = downloadsOf(page);
    await openFile(page, "session.script", Buffer.from(session));
    await page.waitForFunction(() => !document.getElementById("faster-button").hidden);
    let done = 0;
    for (const passes of at) {
      await step(page, passes - done);
      done = passes;
      const differing = differingPixels(decodePng(path.join(folder, `at-${passes}.png`)).rgb, await shown(page));
      check(differing === 0, `played in the page, pass ${passes} shows what ravelpix --script shows (${differing} pixels differ)`);
    }
    await step(page, counts[counts.length - 1] - done + 10);
    await until(() => downloads["Played.bas"], "the played save");
    check(downloads["Played.bas"].equals(fs.readFileSync(path.join(folder, "Played.bas"))) &&
          await page.evaluate(() => document.getElementById("faster-button").hidden),
          "the played recording saves Played.bas byte for byte as ravelpix --script, and its end ends the playing");
    await context.close();
  }
  {
    // A tap while it plays takes over: the tap acts as in any run, the recording plays no more.
    const session = fs.readFileSync(path.join(path.dirname(program), "../tests/scripts/recorded_session.script"));
    const { context, page } = await openPage(browser, address);
    await openFile(page, "session.script", session);
    await page.waitForFunction(() => !document.getElementById("faster-button").hidden);
    const speeds = [];
    for (let i = 0; i < 7; i++) {
      await tapControl(page, "faster-button");
      speeds.push(await page.evaluate(() => document.getElementById("faster-button").textContent));
    }
    check(speeds.join(", ") === "Faster (2 ×), Faster (4 ×), Faster (8 ×), Faster (16 ×), Faster (32 ×), Faster (64 ×), Faster (64 ×)" &&
          !await usable(page, "faster-button"), `Faster doubles the pace up to 64 times (${speeds.join(", ")})`);
    const counts = passCounts(session.toString());
    const cut = counts[8];
    await step(page, cut);
    // The pointer where the recording put it (its last move before the cut), as the window shows it.
    const lines = session.toString().split("\n");
    let moved = null;
    for (let passes = 0, i = 0; i < lines.length && passes < cut; i++) {
      const words = lines[i].trim().split(/\s+/);
      if (words[0] === "move") moved = [+words[1], +words[2]];
      if (words[0] === "pass") passes += words[1] ? +words[1] : 1;
      if (words[0] === "idle") passes += +words[1] * +words[2];
    }
    const shownAt = await page.evaluate(() => {
      const box = document.getElementById("screen").getBoundingClientRect();
      const tip = document.getElementById("played-pointer").getBoundingClientRect();
      return [Math.round((tip.left - box.left) * 640 / box.width), Math.round((tip.top - box.top) * 480 / box.height)];
    });
    check(moved && shownAt.join(" ") === moved.join(" "), `while it plays, the page shows the pointer where it is (${shownAt}, moved to ${moved})`);
    const point = await tapScreen(page, 120, 150);
    await step(page, 2);
    await step(page, 500);
    const folder = path.join(work, "taken");
    fs.mkdirSync(folder);
    const prefix = session.toString().split("\n");
    let passes = 0, end = 0;
    for (; end < prefix.length && passes < cut; end++) {
      const words = prefix[end].trim().split(/\s+/);
      if (words[0] === "pass") passes += words[1] ? +words[1] : 1;
      if (words[0] === "idle") passes += +words[1] * +words[2];
    }
    fs.writeFileSync(path.join(folder, "taken.script"), [...prefix.slice(0, end), `move ${point.join(" ")}`, "down", "pass", "up",
                                                         "pass 501", "shot taken.png", ""].join("\n"));
    spawnSync(program, ["--script", "taken.script"], { cwd: folder });
    const differing = differingPixels(decodePng(path.join(folder, "taken.png")).rgb, await shown(page));
    check(differing === 0 && await page.evaluate(() => document.getElementById("faster-button").hidden &&
                                                       document.getElementById("played-pointer").hidden),
          `a tap mid-play takes over: the run goes on from there as the person's (${differing} pixels differ)`);
    await context.close();
  }
  {
    // A recording of a newer format is refused with its reason; one edited so that its run
    // makes something else says it did not replay exactly. Each is said in the prompt box, and
    // the page's recording carries it. (Dropped, the other way to open a file.)
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    const downloads = downloadsOf(page);
    const newer = Buffer.from("recording 2 500\nmove 100 100\npass\n");
    fs.writeFileSync(path.join(work, "newer.script"), newer);
    const native = spawnSync(program, ["--script", path.join(work, "newer.script")]).stderr.toString();
    const reason = native.slice(native.indexOf("line 1:")).trim();
    await dropFile(page, "newer.script", newer);
    await step(page, 2);
    await page.click("#recording-button");
    await until(() => downloads["X.script"], "the recording with the refusal");
    const refused = noticesOf(downloads["X.script"]).map((line) => line.replace("\n", " "));
    check(reason.length > 20 && refused[0] === "Cannot Play NEWER: " + reason,
          `a recording of format 2 is refused with its reason (${JSON.stringify(refused[0])})`);
    delete downloads["X.script"];
    const edited = Buffer.from("recording 1 500\nclock 12:00:00\nmove 100 100\ndown left\npass 2\nup left\npass 2\n" +
                               "digest 0000000000000000000000000000000000000000000000000000000000000000 " +
                               "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n");
    await dropFile(page, "edited.script", edited);
    await step(page, 10);
    await step(page, 2);
    const last = await shown(page);
    await page.click("#recording-button");
    await until(() => downloads["X.script"], "the recording of the played run");
    const told = noticesOf(downloads["X.script"]).map((line) => line.replace("\n", " "));
    check(told.length === 1 && /^Played EDITED, line 8: did not replay exactly: the canvas differs from the recorded run's$/.test(told[0]),
          `one that makes something else did not replay exactly (${JSON.stringify(told)})`);
    const replay = replayed("X.script", downloads["X.script"]);
    check(differingPixels(decodePng(path.join(replay.folder, "last.png")).rgb, last) === 0,
          "the page's recording replays to the screen that says so");
    await context.close();
  }
  {
    // Cut short inside its last line: played up to there, and said so once it runs out.
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    const downloads = downloadsOf(page);
    await dropFile(page, "cut.script", Buffer.from("recording 1 500\nclock 12:00:00\nmove 100 100\ndown left\npass 2\nup left\npass 2\nmov"));
    await step(page, 10);
    await step(page, 2);
    await page.click("#recording-button");
    await until(() => downloads["X.script"], "the recording after the cut one");
    const cut = noticesOf(downloads["X.script"]).map((line) => line.replace("\n", " "));
    check(cut.length === 1 && cut[0] === "Played CUT, the recording is cut short inside line 8 (no line end); replayed up to there",
          `one cut short inside its last line says so as it runs out (${JSON.stringify(cut)})`);
    await context.close();
  }

  // ?play=URL plays a recording of the site's own origin, and refuses one from elsewhere
  // without fetching it.
  {
    const own = path.join(work, "own-site");
    fs.cpSync(site, own, { recursive: true });
    fs.copyFileSync(path.join(path.dirname(program), "../tests/scripts/recorded_session.script"), path.join(own, "session.script"));
    const served = await serveSite(own);
    const { context, page } = await openPage(browser, served.address, { viewport: { width: 1300, height: 1040 } }, "?step&play=session.script");
    await page.waitForFunction(() => !document.getElementById("faster-button").hidden);
    await step(page, 650);
    check(differingPixels(decodePng(path.join(work, "session", "at-650.png")).rgb, await shown(page)) === 0,
          "?play= of the site's own recording plays it");
    await context.close();
    // Its name as the address spells it, in the program's Latin-1, and the origin whole.
    const elsewhere = "http://127.0.0.2:9/Zo%C3%ABs%20session.script";
    const asked = [];
    const other = await openPage(browser, served.address, { viewport: { width: 1300, height: 1040 } },
                                 "?step&play=" + encodeURIComponent(elsewhere), asked);
    const downloads = downloadsOf(other.page);
    await step(other.page, 2);
    await other.page.click("#recording-button");
    await until(() => downloads["X.script"], "the recording");
    const told = noticesOf(downloads["X.script"]);
    check(told.length === 1 &&
          told[0].replace("\n", " ") === "Cannot Play Zoës session.script: only a recording of this site plays here, not one from http://127.0.0.2:9" &&
          !asked.some((url) => url.startsWith("http://127.0.0.2")) &&
          await other.page.evaluate(() => document.getElementById("faster-button").hidden),
          `?play= of another origin is refused and not fetched (${JSON.stringify(told)})`);
    await other.context.close();
    // An address with a bad escape is refused under its name as written, with no uncaught error.
    const bad = await openPage(browser, served.address, { viewport: { width: 1300, height: 1040 } },
                               "?step&play=" + encodeURIComponent("http://127.0.0.2:9/x%E0.script"));
    const badDownloads = downloadsOf(bad.page);
    await step(bad.page, 2);
    await bad.page.click("#recording-button");
    await until(() => badDownloads["X.script"], "the recording");
    const badTold = noticesOf(badDownloads["X.script"]);
    check(badTold.length === 1 && badTold[0].startsWith("Cannot Play x%E0.script: only a recording of this site"),
          `?play= of an address with a bad escape is refused by its name (${JSON.stringify(badTold)})`);
    await bad.context.close();
    served.server.close();
  }

  // A recording fed as it comes, in pieces cut anywhere (as a watched session's stream comes):
  // it plays as far as its lines have come and waits there, then on to the save of
  // `ravelpix --script`; one whose last line never came whole says so.
  {
    const session = "recording 1 500\n" +
      fs.readFileSync(path.join(path.dirname(program), "../tests/scripts/recorded_session.script"), "utf8")
        .replace(/key n enter space\n?$/, "key y enter F e d enter space\n");
    const cut = Math.floor(session.length * 0.6);
    const whole = session.slice(0, session.lastIndexOf("\n", cut) + 1);
    const counts = passCounts(whole);
    const upTo = counts[counts.length - 1];
    const folder = path.join(work, "fed");
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, "fed.script"), withShots(session, [upTo]));
    execFileSync(program, ["--script", "fed.script"], { cwd: folder });
    const { context, page } = await openPage(browser, address, { viewport: { width: 1300, height: 1040 } });
    const downloads = downloadsOf(page);
    const bytes = Buffer.from(session, "latin1");
    const feedPieces = (from, to, size, ended) => page.evaluate(([data, each, last]) => {
      window.fed = window.fed || window.ravelpix.playFed("the session");
      for (let at = 0; at < data.length; at += each)
        window.fed.feed(new Uint8Array(data.slice(at, at + each)), last && at + each >= data.length);
    }, [Array.from(bytes.subarray(from, to)), size, ended]);
    await feedPieces(0, cut, 7, false);
    await step(page, upTo + 5000);
    let differing = differingPixels(decodePng(path.join(folder, `at-${upTo}.png`)).rgb, await shown(page));
    check(differing === 0 && !await page.evaluate(() => document.getElementById("faster-button").hidden),
          `fed in pieces, it plays up to its last whole line (pass ${upTo}) and waits there (${differing} pixels differ)`);
    await feedPieces(cut, bytes.length, 100, true);
    await step(page, passCounts(session).pop() - upTo + 10);
    await until(() => downloads["Fed.bas"], "the fed save");
    check(downloads["Fed.bas"].equals(fs.readFileSync(path.join(folder, "Fed.bas"))) &&
          await page.evaluate(() => document.getElementById("faster-button").hidden),
          "the rest fed, it saves Fed.bas byte for byte as ravelpix --script, and its end ends the playing");
    await page.evaluate(() => {
      const fed = window.ravelpix.playFed("the cut session");
      fed.feed(new TextEncoder().encode("recording 1 500\nclock 12:00:00\nmove 100 100\ndown\npass 2\nup\npass 2\nmov"), true);
    });
    await step(page, 10);
    await step(page, 2); // the person's first pass shows what the prompt box says
    await page.click("#recording-button");
    await until(() => downloads["X.script"], "the recording after the cut feed");
    const told = noticesOf(downloads["X.script"]).map((line) => line.replace("\n", " "));
    check(told.length === 1 && told[0] === "Played the cut session, the recording is cut short inside line 8 (no line end); replayed up to there",
          `fed with a last line that never came whole, it says so (${JSON.stringify(told)})`);
    await context.close();
  }

  // Once there is something to keep, the page asks for persistent storage; a browser that
  // refuses it is told of once in the prompt box, and the recording carries that line.
  for (const granted of [false, true]) {
    const context = await browser.newContext({ acceptDownloads: true, ...phone });
    await context.addInitScript((answer) => {
      window.persistAsked = 0;
      navigator.storage.persisted = async () => false;
      navigator.storage.persist = async () => { window.persistAsked++; return answer; };
    }, granted);
    const page = await context.newPage();
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(address + "index.html?step");
    await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
    await page.evaluate(() => window.ravelpix.setClock(12 * 3600));
    const downloads = downloadsOf(page);
    await page.evaluate(() => window.ravelpix.keepNow());
    const askedBefore = await page.evaluate(() => window.persistAsked);
    await tapScreen(page, 100, 100);
    await step(page, 2);
    for (let i = 0; i < 2; i++) {
      await page.evaluate(() => window.ravelpix.keepNow());
      await page.waitForFunction(() => window.persistAsked > 0);
      await step(page, 2);
    }
    await tapControl(page, "recording-button");
    await until(() => downloads["X.script"], "the recording");
    const told = noticesOf(downloads["X.script"]);
    const asked = await page.evaluate(() => window.persistAsked);
    const expected = granted ? [] : ["This browser may clear the page's copy of your picture: to keep it, save\n" +
                                     "it, or download its recording with the Recording control."];
    check(askedBefore === 0 && asked === 1 && JSON.stringify(told) === JSON.stringify(expected),
          `persistent storage asked for once there is something to keep, ${granted ? "granted: nothing said" : "refused: said once"}`);
    if (!granted) {
      const replay = replayed("X.script", downloads["X.script"]);
      check(differingPixels(decodePng(path.join(replay.folder, "last.png")).rgb, await shown(page)) === 0,
            "the recording replays to the screen with that line");
    }
    await context.close();
  }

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

// The same kind of session in Firefox, with a mouse and a keyboard: its recording replays
// natively to its save and last screen, and its time-lapse is ravelpix --timelapse's.
{
  const { server: firefoxServer, address: firefoxAddress } = await serveSite(site);
  const firefox = await launch("firefox");
  try {
    const page = await firefox.newPage({ width: 1300, height: 1040 });
    const pageUntil = async (condition, argument, what) => {
      for (const start = Date.now(); !(await page.evaluate(condition, argument));) {
        if (Date.now() - start > 15000) throw new Error("timed out waiting for " + what);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    };
    const settled = () => pageUntil(() => window.ravelpix.settled(), undefined, "the passes");
    const steps = async (passes) => { await page.evaluate((n) => window.ravelpix.step(n), passes); await settled(); };
    await page.goto(firefoxAddress + "index.html?step");
    await pageUntil(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0, undefined, "the first frame");
    // What the page hands over is kept here, as the person would get it.
    await page.evaluate(() => {
      window.handedOver = {};
      window.Module.ravelpixDownload = (bytes, name) => { window.handedOver[name] = btoa(String.fromCharCode(...bytes)); };
      window.ravelpix.setClock(12 * 3600);
      window.mouseSeen = 0;
      for (const type of ["mousedown", "mousemove", "mouseup"]) addEventListener(type, () => window.mouseSeen++);
    });
    const [left, top, width] = await page.evaluate(() => {
      const box = document.getElementById("screen").getBoundingClientRect();
      return [box.left, box.top, box.width];
    });
    const scale = width / 640;
    let at = null;
    const mouse = async (action, x, y) => {
      if (action === "move" && at && at[0] === x && at[1] === y) return; // no event for no move
      if (action === "move") at = [x, y];
      const seen = await page.evaluate(() => window.mouseSeen);
      await page.mouse(action, x, y);
      await pageUntil((before) => window.mouseSeen > before, seen, "the mouse");
    };
    const onScreen = (x, y) => [left + (x + 0.5) * scale, top + (y + 0.5) * scale];
    const clickAt = async ([x, y]) => { await mouse("move", x, y); await mouse("down"); await mouse("up"); };
    const control = async (id) => clickAt(await page.evaluate((name) => {
      const box = document.getElementById(name).getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];
    }, id));
    await mouse("move", ...onScreen(70, 50));
    await mouse("down");
    await steps(2);
    for (const [x, y] of [[120, 90], [200, 160]]) {
      await mouse("move", ...onScreen(x, y));
      await steps(3);
    }
    await mouse("up");
    await steps(2);
    await page.setFiles("#open", path.join(samples, "small.png"));
    await pageUntil(() => { try { return window.Module.FS.readdir("/drops").length > 2; } catch (error) { return false; } }, undefined, "the PNG");
    await steps(2);
    for (const id of ["undo-button", "undo-button", "redo-button"]) {
      await control(id);
      await steps(1);
    }
    await clickAt(onScreen(10, 10)); // the title bar's Save
    await steps(2);
    await page.type("y");
    await page.press("Enter");
    await page.type("Fox");
    await page.press("Enter");
    await settled();
    await steps(2);
    await clickAt(onScreen(150, 180));
    await steps(2);
    const last = Buffer.from(await page.evaluate(() => {
      const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 640, 480).data;
      let text = "";
      for (let i = 0; i < data.length; i += 4) text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
      return btoa(text);
    }), "base64");
    await control("recording-button");
    await control("timelapse-button");
    await pageUntil(() => ["Fox.bas", "FOX.script", "FOX.gif"].every((name) => name in window.handedOver), undefined, "the files");
    const handed = Object.fromEntries(Object.entries(await page.evaluate(() => window.handedOver))
      .map(([name, bytes]) => [name, Buffer.from(bytes, "base64")]));
    const replay = replayed("FOX.script", handed["FOX.script"]);
    const saved = path.join(replay.folder, "Fox.bas");
    const differing = differingPixels(decodePng(path.join(replay.folder, "last.png")).rgb, last);
    check(replay.status === 3 && fs.existsSync(saved) && fs.readFileSync(saved).equals(handed["Fox.bas"]) && differing === 0,
          `Firefox: its recording replays natively to its save and last screen (status ${replay.status}, ${differing} pixels differ)`);
    fs.writeFileSync(path.join(work, "FOX.script"), handed["FOX.script"]);
    const lapse = path.join(work, "fox.gif");
    spawnSync(program, ["--timelapse", lapse, path.join(work, "FOX.script")]);
    check(fs.existsSync(lapse) && fs.readFileSync(lapse).equals(handed["FOX.gif"]),
          "Firefox: its time-lapse is ravelpix --timelapse of its recording byte for byte");
    errors.push(...page.errors);
    await page.close();
  } finally {
    await firefox.close();
    firefoxServer.close();
  }
}

check(errors.length === 0, `no console error or uncaught exception${errors.length ? ": " + errors.slice(0, 5).join(" | ") : ""}`);
fs.rmSync(work, { recursive: true, force: true });
console.log(`${failures === 0 ? "page recordings test passed" : failures + " failure(s)"}`);
process.exit(failures === 0 ? 0 : 1);
