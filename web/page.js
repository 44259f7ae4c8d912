// The page around the program (index.html places the screen): what pointer, touch, pen and
// keys it passes on, the on-screen keyboard, the copy of an unsaved picture in the browser's storage,
// files opened or dropped, and what it says when the program cannot run here.
"use strict";
(() => {
const screen = document.getElementById("screen");
const bar = document.getElementById("bar");
const typing = document.getElementById("typing");
const openInput = document.getElementById("open");
const openButton = document.getElementById("open-button");
const endButton = document.getElementById("end-button");
const undoButton = document.getElementById("undo-button");
const redoButton = document.getElementById("redo-button");
const recordingButton = document.getElementById("recording-button");
const timelapseButton = document.getElementById("timelapse-button");
const fasterButton = document.getElementById("faster-button");
const playedPointer = document.getElementById("played-pointer");

function tell(text) {
  const notice = document.getElementById("notice");
  notice.textContent = text;
  notice.hidden = false;
  screen.hidden = true;
  bar.hidden = true;
}

// ---- Reaching the program -------------------------------------------------------------------
let program = null; // the wasm module once the program runs
const pendingFiles = [];
let waiting = false;

function postPointer(x, y, button, phase) {
  if (!program) return;
  program._ravelpix_post_pointer(program.ravelpixHost, x, y, button, phase);
  keepSoon();
}
function postKey(kind, code) {
  if (!program) return;
  program._ravelpix_post_key(program.ravelpixHost, kind, code);
  keepSoon();
}
// Hands the program's function a text (as a C string of UTF-8) for its host.
function callWithText(name, text) {
  const length = program.lengthBytesUTF8(text) + 1;
  const pointer = program._malloc(length);
  program.stringToUTF8(text, pointer, length);
  const result = program[name](program.ravelpixHost, pointer);
  program._free(pointer);
  return result;
}

// A text for the prompt box, broken into its two rows by the program unless it names them
// ("first\nsecond"), as the program shows its own.
function tellProgram(line) {
  if (program) callWithText("_ravelpix_notice", line);
}

// A character by its Latin-1 code, a key of the program's table of named keys by its place
// there, or Ctrl with a letter.
const characterKey = 0, namedKey = 1, controlKey = 2;
// The table's keys by the browser's names (KeyboardEvent.key), once the program has told them.
let namedKeys = new Map();
const postNamed = (name) => { if (namedKeys.has(name)) postKey(namedKey, namedKeys.get(name)); };
// Tab moves the focus and the function keys are the browser's own (reload, full screen, its
// tools): the page leaves them to the browser.
const browsersOwn = (name) => name === "Tab" || /^F[0-9]+$/.test(name);

// Where an event is on the screen, in screen pixels (the host keeps it on the screen).
function screenPoint(event) {
  const box = screen.getBoundingClientRect();
  return [Math.floor((event.clientX - box.left) * 640 / box.width), Math.floor((event.clientY - box.top) * 480 / box.height)];
}

// ---- Mouse: as the window reads it; a release anywhere ends the press ----------------------
let mousePoint = [0, 0];
const mouseButtonsDown = new Set(); // pressed on the screen, not yet released
screen.addEventListener("mousedown", (event) => {
  mousePoint = screenPoint(event);
  mouseButtonsDown.add(event.button);
  postPointer(...mousePoint, event.button, 1);
  takeFocus();
  event.preventDefault();
});
screen.addEventListener("mousemove", (event) => {
  mousePoint = screenPoint(event);
  postPointer(...mousePoint, 0, 0);
});
// A release of a press made elsewhere (a tap on a control) is no release the program saw begin.
addEventListener("mouseup", (event) => {
  if (mouseButtonsDown.delete(event.button)) postPointer(...mousePoint, event.button, 2);
});
screen.addEventListener("contextmenu", (event) => event.preventDefault());

// ---- Touch and pen: one pointer is the left button; another one while it is down is ignored
let activePointer = null;
screen.addEventListener("pointerdown", (event) => {
  if (event.pointerType === "mouse") return;
  event.preventDefault(); // no mouse events made up from it
  if (activePointer !== null) return;
  activePointer = event.pointerId;
  screen.setPointerCapture(event.pointerId);
  const point = screenPoint(event);
  postPointer(...point, 0, 0);
  postPointer(...point, 0, 1);
  takeFocus();
});
screen.addEventListener("pointermove", (event) => {
  if (event.pointerType === "mouse") return;
  if (activePointer !== null && event.pointerId !== activePointer) return;
  // A pen that hovers moves the pointer; a finger only moves while it is down.
  if (activePointer === null && event.pointerType !== "pen") return;
  postPointer(...screenPoint(event), 0, 0);
});
function endPointer(event) {
  if (event.pointerType === "mouse" || event.pointerId !== activePointer) return;
  activePointer = null;
  const point = screenPoint(event);
  postPointer(...point, 0, 0);
  postPointer(...point, 0, 2);
}
screen.addEventListener("pointerup", endPointer);
screen.addEventListener("pointercancel", endPointer);

// ---- Keys -----------------------------------------------------------------------------------
function latin1Code(text) {
  if (text.length !== 1) return null;
  const code = text.charCodeAt(0);
  return code >= 32 && code <= 255 && code !== 127 && !(code >= 128 && code < 160) ? code : null;
}

// What a keydown is to the program: [kind, code], "swallow" (Ctrl+S: no browser save
// dialogue), or null (the browser's: Tab, F-keys, its own shortcuts). Characters only when
// asked for, as the on-screen keyboard's field takes them from its input events.
function keyFor(event, characters) {
  if (event.isComposing || event.keyCode === 229) return null;
  if (event.metaKey) return null;
  const ctrl = event.ctrlKey, alt = event.altKey;
  if (ctrl && !alt) {
    const letter = event.key.length === 1 ? event.key.toLowerCase() : "";
    if (letter === "z") return [controlKey, (event.shiftKey ? "Z" : "z").charCodeAt(0)];
    if (letter === "y") return [controlKey, "y".charCodeAt(0)];
    if (letter === "s") return "swallow";
    return null;
  }
  if (namedKeys.has(event.key)) return ctrl || alt || browsersOwn(event.key) ? null : [namedKey, namedKeys.get(event.key)];
  const code = latin1Code(event.key);
  if (code === null) return null;
  // Ctrl+Alt is AltGr on some layouts: its characters are text; Ctrl+Alt with a letter or a
  // digit is a chord.
  // As a browser inserts no text for them, they are sent from here in the field as well.
  if (ctrl && alt) return /^[A-Za-z0-9]$/.test(event.key) ? null : [characterKey, code];
  if (alt && !event.getModifierState("AltGraph")) return null;
  return characters ? [characterKey, code] : null;
}

function onKeyDown(event) {
  const target = event.target;
  const field = target === typing;
  if (!field && target !== screen && target !== document.body && target !== document.documentElement) return;
  if (field && event.key === "Backspace" && typing.value !== "") return; // the input event tells it
  const key = keyFor(event, !field);
  if (key === null) return;
  event.preventDefault();
  if (key === "swallow") return;
  postKey(...key);
  if (field && event.key === "Enter") clearTyping();
}
addEventListener("keydown", onKeyDown);

// ---- Typing without a hardware keyboard -----------------------------------------------------
// On-screen keyboards and input methods send text as input events, often with no usable
// keydowns. The field's text is sent as typed characters: what was added since the last
// input event, after a Backspace for each character taken away (an input method corrects a
// word it is still composing). Once no word is being composed the field is emptied again.
let sent = "";
function clearTyping() {
  typing.value = "";
  sent = "";
}
typing.addEventListener("input", (event) => {
  const now = typing.value;
  let same = 0;
  while (same < sent.length && same < now.length && sent[same] === now[same]) same++;
  for (let i = same; i < sent.length; i++) postNamed("Backspace");
  for (const character of now.slice(same)) {
    if (character === "\n" || character === "\r") { postNamed("Enter"); continue; }
    const code = latin1Code(character);
    if (code !== null) postKey(characterKey, code);
  }
  sent = now;
  if (!event.isComposing) clearTyping();
});
typing.addEventListener("compositionend", () => setTimeout(clearTyping, 0));

// While the program waits for a key, keys go to the field (so a tap can bring up the
// on-screen keyboard); afterwards back to the screen. A control the user is on keeps focus.
function takeFocus() {
  if (waiting) typing.focus({ preventScroll: true });
  else focusScreen();
}
// Focus the page moves to the screen draws no ring (index.html); Tab onto it does.
function focusScreen() {
  screen.classList.add("focus-by-page");
  screen.focus({ preventScroll: true });
}
screen.addEventListener("blur", () => screen.classList.remove("focus-by-page"));
let focusTimer = 0;
function waitChanged(now) {
  waiting = now;
  clearTimeout(focusTimer);
  // Between two questions the program stops waiting for a moment; only the state it settles in counts.
  focusTimer = setTimeout(() => {
    const active = document.activeElement;
    if (waiting && (active === screen || active === endButton || active === document.body || active === null)) takeFocus();
    if (!waiting) {
      clearTyping();
      if (active === typing) takeFocus();
    }
  }, 0);
}
typing.addEventListener("blur", clearTyping);

endButton.addEventListener("click", () => {
  postNamed("Escape");
  focusScreen();
});

// ---- Undo and Redo without a keyboard: Ctrl+Z and Ctrl+Y ---------------------------------
// Usable only while the program would undo or redo a change (it says when that changes). A
// click or a tap gives the keys back to the screen; Enter or Space on the control keeps it
// there, for the next one.
for (const [button, letter] of [[undoButton, "z"], [redoButton, "y"]])
  button.addEventListener("click", (event) => {
    postKey(controlKey, letter.charCodeAt(0));
    if (event.detail > 0) focusScreen();
  });
function historyChanged(canUndo, canRedo) {
  for (const [button, usable] of [[undoButton, canUndo], [redoButton, canRedo]]) {
    // A control that goes unusable under the keyboard's focus hands it to the screen.
    if (!usable && document.activeElement === button) focusScreen();
    button.disabled = !usable;
  }
}

// ---- The run's recording ------------------------------------------------------------------
// The program records every run; Recording hands out what it recorded so far, with what the
// run made (NAME.script).
recordingButton.addEventListener("click", () => {
  if (program) program._ravelpix_download_recording(program.ravelpixHost);
});

// ---- Playing recordings -----------------------------------------------------------------
// A recording (NAME.script: Open, a drop, or ?play=URL of this site) plays as the window plays
// one, at its recorded pace, from the picture it opened; the first key or tap of the person
// takes over. It starts a run of its own: a run with unsaved changes is asked about first.
// Faster doubles the pace, up to 64 times.
const isRecording = (name) => /\.script$/i.test(name);
function play(name, bytes) {
  if (keepNow() && !confirm(`Play the recording ${name}? It starts a new run: the picture you have not saved goes.`)) return;
  try { program.FS.mkdir("/play"); } catch (error) { /* there already */ }
  const path = "/play/" + name.replace(/\//g, "_");
  program.FS.writeFile(path, bytes);
  callWithText("_ravelpix_play", path);
}
// ?play=URL: only a recording of this site's own origin, never one from elsewhere.
async function playAddress(address) {
  let url = null;
  try { url = new URL(address, location.href); } catch (error) { /* no address at all */ }
  let name = url ? url.pathname.split("/").pop() : address;
  try { name = decodeURIComponent(name); } catch (error) { /* a bad escape: the name as written */ }
  name ||= "the recording";
  if (!url || url.origin !== location.origin) {
    const from = !url ? "elsewhere" : url.origin === "null" ? url.protocol : url.origin;
    tellProgram(`Cannot Play ${name}: only a recording of this site plays here, not one from ${from}`);
    return;
  }
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
    play(name, new Uint8Array(await response.arrayBuffer()));
  } catch (error) {
    tellProgram(`Cannot Play ${name}\n${error.message || error}`);
  }
}
// A recording whose bytes come while it plays (a watched session's stream): playFed(name)
// starts it and gives feed(bytes, ended), which hands the program the next bytes (a
// Uint8Array, cut anywhere), ended once no more come. It plays as an opened one does, once its
// start has come.
function playFed(name) {
  callWithText("_ravelpix_play_fed", name);
  return {
    feed(bytes, ended = false) {
      const pointer = program._malloc(Math.max(bytes.length, 1));
      program.HEAPU8.set(bytes, pointer);
      program._ravelpix_feed(program.ravelpixHost, pointer, bytes.length, ended ? 1 : 0);
      program._free(pointer);
    },
  };
}
// ?watch=SESSION[&server=ws://HOST:PORT]: a shared session played as its lines come, read from
// the session server by watch.js (loaded only to watch); the reading ends where the playing
// does, the person's first key or press among it.
let watched = null; // the session being read: whether it plays yet, and how its reading ends
async function watchAddress(query) {
  let reader;
  try { reader = await import("./watch.js"); } catch (error) { tellProgram(`Cannot Watch\n${error.message || error}`); return; }
  const address = reader.watchAddress(query);
  if (address.error) { tellProgram(`Cannot Watch\n${address.error}`); return; }
  const name = `${address.server}/${address.session}`;
  if (keepNow() && !confirm(`Watch ${name}? It starts a new run: the picture you have not saved goes.`)) return;
  const played = playFed(name);
  const ended = () => played.feed(new Uint8Array(0), true);
  const session = { playing: false, stop: null };
  watched = session;
  const reading = await reader.watchSession(address, {
    append: (bytes) => played.feed(bytes),
    end: ended,
    fail: (why) => { ended(); tellProgram(`Cannot Watch ${address.session}\n${why}`); },
  });
  session.stop = reading.stop;
  if (watched !== session) reading.stop(); // the playing ended while it connected
}
fasterButton.addEventListener("click", () => {
  if (program) program._ravelpix_faster(program.ravelpixHost);
});
// The program says when a recording plays, at what pace and where it puts the pointer (shown
// there, as the window moves its pointer), and when it stops playing.
function playingChanged(speed, x, y) {
  if (watched && speed > 0) watched.playing = true;
  else if (watched?.playing && speed === 0) { watched.stop?.(); watched = null; }
  fasterButton.hidden = speed === 0;
  fasterButton.disabled = speed >= 64;
  fasterButton.textContent = speed >= 2 ? `Faster (${speed} ×)` : "Faster";
  if (speed === 0 && document.activeElement === fasterButton) focusScreen();
  playedPointer.hidden = speed === 0;
  const box = screen.getBoundingClientRect();
  playedPointer.style.transform = `translate(${box.left + x * box.width / 640}px, ${box.top + y * box.height / 480}px)`;
}

// ---- Time-lapses ------------------------------------------------------------------------
// Time-lapse turns the run so far into an animated GIF (NAME.gif) with the desktop's own
// time-lapse code: the GIF that ravelpix --timelapse makes of the run's recording.
timelapseButton.addEventListener("click", () => {
  if (program) program._ravelpix_download_timelapse(program.ravelpixHost);
});

// ---- Files: Open, a drop on the page, a file the installed app was opened with --------------
// A file goes into the program's /drops, which reads it as the desktop program reads a dropped
// file (and says in the prompt box why one cannot be read).
async function takeFile(file) {
  if (!program) { pendingFiles.push(file); return; }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    bytes = new Uint8Array(0); // unreadable: the program says so as for an empty file
  }
  if (isRecording(file.name)) {
    play(file.name, bytes);
    return;
  }
  try { program.FS.mkdir("/drops"); } catch (error) { /* there already */ }
  const path = "/drops/" + file.name.replace(/\//g, "_");
  program.FS.writeFile(path, bytes);
  callWithText("_ravelpix_drop", path);
  keepSoon();
}
openButton.addEventListener("click", () => openInput.click());
openInput.addEventListener("change", () => {
  if (openInput.files[0]) takeFile(openInput.files[0]);
  openInput.value = "";
});
addEventListener("dragover", (event) => event.preventDefault());
addEventListener("drop", (event) => {
  event.preventDefault();
  if (event.dataTransfer.files[0]) takeFile(event.dataTransfer.files[0]);
});
if ("launchQueue" in window)
  window.launchQueue.setConsumer(async (launch) => {
    for (const handle of launch.files || []) takeFile(await handle.getFile());
  });

// ---- Nothing lost on reload -----------------------------------------------------------------
// While the run holds an unsaved picture its copy (an image program, as the desktop keeps
// one) is in localStorage under this tab's own key, at most a few seconds behind, at once when
// the page goes away or is hidden. A reload of the tab brings its own copy back; a new visit
// takes the newest copy of a tab that is gone (no page holds its lock). A normal end of a run
// removes the copy.
const copyPrefix = "ravelpix-copy-";
const keptRecording = "/keep/run.script"; // where the program puts its recording for keepNow
const tabLockPrefix = "ravelpix-tab-";
let tabId = null;
let storedText = null;

function newTabId() {
  return Date.now().toString(36) + "-" + Math.random().toString(36).slice(2, 10);
}

// Holds this tab's lock for as long as the page lives; a tab duplicated with its session
// storage finds the lock taken and becomes a tab of its own.
async function holdTabLock() {
  tabId = sessionStorage.getItem("ravelpix-tab") || newTabId();
  if (!navigator.locks) { sessionStorage.setItem("ravelpix-tab", tabId); return; }
  for (let tries = 0; tries < 3; tries++) {
    const got = await new Promise((resolve) => {
      const signal = AbortSignal.timeout ? AbortSignal.timeout(tries === 0 ? 1500 : 200) : undefined;
      navigator.locks.request(tabLockPrefix + tabId, { signal }, () => { resolve(true); return new Promise(() => {}); })
        .catch(() => resolve(false));
    });
    if (got) break;
    tabId = newTabId();
    storedText = null; // what was kept under the other tab's key is that tab's to keep or remove
  }
  sessionStorage.setItem("ravelpix-tab", tabId);
}

function readCopy(key) {
  try { return JSON.parse(localStorage.getItem(key)); } catch (error) { return null; }
}

async function claimCopy() {
  const own = readCopy(copyPrefix + tabId);
  if (own) return own;
  if (!navigator.locks) return null;
  return navigator.locks.request("ravelpix-claim", async () => {
    const held = new Set((await navigator.locks.query()).held.map((lock) => lock.name));
    let newest = null, newestKey = null;
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (!key.startsWith(copyPrefix) || held.has(tabLockPrefix + key.slice(copyPrefix.length))) continue;
      const copy = readCopy(key);
      if (copy && (!newest || copy.time > newest.time)) { newest = copy; newestKey = key; }
    }
    if (!newest) return null;
    localStorage.setItem(copyPrefix + tabId, JSON.stringify(newest));
    localStorage.removeItem(newestKey);
    return newest;
  });
}

const bytesOf = (binary) => Uint8Array.from(binary, (character) => character.charCodeAt(0));
// A character a byte, a piece at a time: a recording may be megabytes.
const binaryOf = (bytes) => {
  let text = "";
  for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  return text;
};

function keptName() {
  const start = program._ravelpix_kept_name(program.ravelpixKeeping);
  let end = start;
  while (program.HEAPU8[end] !== 0) end++;
  return binaryOf(program.HEAPU8.subarray(start, end)).replace(/ +$/, "");
}

// Brings the stored copy up to date, and the run's recording with it, so that a reload goes on
// with the run; whether the run holds unsaved changes.
let storedRecording = null;
function keepNow() {
  if (!program || !program.ravelpixKeeping || tabId === null) return false;
  const key = copyPrefix + tabId;
  const unsaved = program._ravelpix_keep_now(program.ravelpixKeeping) === 1;
  if (!unsaved) {
    if (storedText !== null || localStorage.getItem(key) !== null) localStorage.removeItem(key);
    storedText = storedRecording = null;
    return false;
  }
  askToKeep();
  let text = storedText;
  try { text = binaryOf(program.FS.readFile("/keep/copy.bas")); } catch (error) { /* an unchanged picture brought back */ }
  let recording = null;
  if (program._ravelpix_keep_recording(program.ravelpixHost) === 1) recording = binaryOf(program.FS.readFile(keptRecording));
  if (text !== null && (text !== storedText || recording !== storedRecording)) {
    const copy = { name: keptName(), text, recording, time: Date.now() };
    try {
      localStorage.setItem(key, JSON.stringify(copy));
    } catch (error) {
      // No room for the recording: the picture alone, which a reload opens.
      copy.recording = recording = null;
      try { localStorage.setItem(key, JSON.stringify(copy)); } catch (again) { return true; /* storage off: the picture stays on the canvas */ }
    }
    storedText = text;
    storedRecording = recording;
  }
  return true;
}

// Once there is something to keep, the browser is asked to keep the site's storage; one that
// will not is said once in the prompt box, with what keeps the picture.
let keepAsked = false;
async function askToKeep() {
  if (keepAsked || !navigator.storage || !navigator.storage.persist) return;
  keepAsked = true;
  try {
    if (await navigator.storage.persisted() || await navigator.storage.persist()) return;
  } catch (error) { /* refused as well */ }
  if (sessionStorage.getItem("ravelpix-told-keeping")) return;
  sessionStorage.setItem("ravelpix-told-keeping", "1");
  tellProgram("This browser may clear the page's copy of your picture: to keep it, save\n" +
              "it, or download its recording with the Recording control.");
}
// The copy is brought up to date 2 s after input came, and again while it goes on changing:
// a page whose picture stands still sets no timer for it.
let keepTimer = 0;
function keepSoon() {
  if (keepTimer) return;
  keepTimer = setTimeout(() => {
    keepTimer = 0;
    const before = storedText;
    if (keepNow() && storedText !== before) keepSoon();
  }, 2000);
}
addEventListener("pagehide", keepNow);
document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") keepNow(); });
addEventListener("beforeunload", (event) => {
  if (!keepNow()) return;
  event.preventDefault();
  event.returnValue = "";
});

// ---- Starting the program -------------------------------------------------------------------
if (location.protocol === "file:") {
  tell("ravelpix cannot start from a file on the disk: the browser does not let a page opened that way load its " +
       "program. Serve the site instead: run “make serve-web” in the checkout and open http://127.0.0.1:8000/.");
  return;
}
if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
  tell("ravelpix needs WebAssembly, which this browser does not offer (or has turned off). Use a current " +
       "browser with WebAssembly on, or the desktop program.");
  return;
}

// The program's script and wasm, fetched by index.html (the wasm compiled already as it came):
// each response is checked, and the service worker is handed these very responses, as where it
// cannot reach the browser's HTTP cache it would fetch them again for itself.
const siteCache = "ravelpix-site"; // the name sw.js keeps the site under
const keptCopies = [];
function kept(file, fetched) {
  return fetched.then((response) => {
    if (!response.ok) throw new Error(`${file}: ${response.status} ${response.statusText}`);
    if ("caches" in window) {
      const copy = response.clone(); // now, before the response is read
      keptCopies.push(caches.open(siteCache).then((cache) => cache.put(file, copy)).catch(() => {}));
    }
    return response;
  });
}
const cannotLoad = (error) => tell(`ravelpix could not load its program (${error.message || error}). Serve the site with “make serve-web”.`);
const loading = window.ravelpixLoading;
const programScript = kept("ravelpix.js", loading.script);
const programWasm = kept("ravelpix.wasm", loading.wasm).then(() => loading.compiled);

// Installable: only a served site has a manifest to read.
const manifest = document.createElement("link");
manifest.rel = "manifest";
manifest.href = "manifest.webmanifest";
document.head.appendChild(manifest);

window.Module = {
  instantiateWasm(imports, done) {
    programWasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
      .catch(cannotLoad);
    return {};
  },
  preRun: [() => {
    const module = window.Module;
    // With no copy in the storage at all there is nothing to wait for: the lock is taken
    // while the program starts.
    let anyCopy = false;
    try { anyCopy = Object.keys(localStorage).some((key) => key.startsWith(copyPrefix)); } catch (error) { /* no storage */ }
    if (!anyCopy) { holdTabLock().catch(() => {}); return; }
    module.addRunDependency("brought-back");
    (async () => {
      try {
        await holdTabLock();
        const copy = await claimCopy();
        if (copy) {
          try { module.FS.mkdir("/restore"); } catch (error) { /* there already */ }
          module.FS.writeFile("/restore/copy.bas", bytesOf(copy.text));
          module.FS.writeFile("/restore/name", bytesOf(copy.name || ""));
          // The run it was kept from, replayed to where it stood, goes on.
          if (copy.recording) module.FS.writeFile("/restore/run.script", bytesOf(copy.recording));
          storedText = copy.text;
        }
      } catch (error) { /* no storage: nothing to bring back */ }
      module.removeRunDependency("brought-back");
    })();
  }],
  // Tests and the stepping mode (?step) reach the program through these.
  onRavelpixReady() {
    program = window.Module;
    const host = program.ravelpixHost;
    window.ravelpix = {
      step: (n) => program._ravelpix_step(host, n),
      passes: () => program._ravelpix_passes(host),
      lastRunMs: () => program._ravelpix_last_run_ms(host),
      waiting: () => program._ravelpix_waiting(host) === 1,
      settled: () => program._ravelpix_settled(host) === 1,
      setClock: (seconds) => program._ravelpix_set_clock(host, seconds),
      drop: (file) => takeFile(file),
      playFed,
      frames: () => program.framesShown || 0,
      keepNow,
    };
    for (const file of pendingFiles.splice(0)) takeFile(file);
    const query = new URLSearchParams(location.search);
    if (query.get("play")) playAddress(query.get("play"));
    else if (query.has("watch")) watchAddress(query);
    if ("serviceWorker" in navigator)
      Promise.all(keptCopies).then(() => navigator.serviceWorker.register("sw.js")).catch(() => {});
  },
  // How the program hands a file (a save, a recording, a time-lapse) to the person.
  ravelpixDownload(bytes, name, type) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The browser takes the file when the link is followed; the URL goes a moment later, as
    // some engines read it only once the click's task has run.
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  },
  onRavelpixWaiting: waitChanged,
  onRavelpixHistory: historyChanged,
  onRavelpixPlaying: playingChanged,
  onRavelpixNamedKeys(names) {
    namedKeys = new Map(names.flatMap((name, place) => name ? [[name, place]] : []));
  },
  onAbort(what) {
    tell("ravelpix stopped: " + what + ". Reload the page to start again.");
  },
};
focusScreen();
programScript.then((response) => response.text()).then((text) => {
  const script = document.createElement("script");
  script.text = text;
  document.body.appendChild(script);
}).catch(cannotLoad);
})();
