// The pages of `cubepack show --html` in a real browser: headless Chromium, started here with
// a profile of its own and the network off, opens each page from a file:// path and is
// driven through the DevTools protocol (puppeteer-core). The colours on the canvas are read
// back at points computed from the packing's text.
//
// Usage: node page_test.mjs --cubepack PATH --puzzles DIR --out DIR
// Exit status 0 when every check passes, 1 when one fails, 77 (CTest's skip) when Chromium or
// puppeteer-core is missing; in CI (CI=true) a missing browser is a failure.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const inCi = process.env.CI === 'true';
const Skip = 77;

function unavailable(reason) {
  if (inCi) {
    console.log(`FAIL: ${reason} (CI needs it: tools/install-deps ci)`);
    process.exit(1);
  }
  console.log(`SKIP: ${reason}; tools/install-deps ci installs it`);
  process.exit(Skip);
}

const chromium = [process.env.CUBEPACK_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']
  .find((p) => p && fs.existsSync(p));
if (!chromium) unavailable('Chromium is not installed (Debian package chromium)');
let puppeteer;
try {
  puppeteer = (await import(path.join(here, 'node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'))).default;
} catch (e) {
  unavailable(`puppeteer-core is not installed in ${here}/node_modules`);
}

let passed = 0;
let failed = 0;
function check(ok, what, detail = '') {
  if (ok) {
    passed += 1;
    console.log(`ok - ${what}`);
  } else {
    failed += 1;
    console.log(`FAIL - ${what}${detail ? ': ' + detail : ''}`);
  }
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cubepack-page-'));
const outDir = args.out || work;
fs.mkdirSync(outDir, { recursive: true });

function cubepack(argv, input) {
  const run = spawnSync(args.cubepack, argv, { input, encoding: 'utf8', maxBuffer: 64 << 20 });
  if (run.status !== 0) throw new Error(`cubepack ${argv.join(' ')}: status ${run.status}: ${run.stderr}`);
  return run.stdout;
}

// A page of the packings, and what the test knows of it independently of the page.
function makePage(name, puzzleArgs, lines, box) {
  const file = path.join(work, `${name}.html`);
  cubepack(['show', ...puzzleArgs, '--html', file], lines.join('\n') + '\n');
  return { name, file, lines, box };
}

function cellsOf(box, line) {
  const [X, Y, Z] = box;
  const cells = [];
  for (let z = 0; z < Z; ++z)
    for (let y = 0; y < Y; ++y)
      for (let x = 0; x < X; ++x) cells.push({ x, y, z, character: line[x + X * (y + Y * z)] });
  return cells;
}

const builtinLines = cubepack(['list', '--limit', '3']).trim().split('\n');
const holeFile = path.join(args.puzzles, 'pentominoes-8x8-hole.txt');
const holeLines = cubepack(['list', '--puzzle', holeFile, '--limit', '2']).trim().split('\n');
// The largest box the engine takes, filled with 32 dominoes in rows along x: each copy its
// own character (D, then the spare characters that are no piece's name) and colour.
const dominoFile = path.join(work, 'dominoes-4x4x4.txt');
fs.writeFileSync(dominoFile, '# 32 dominoes in a 4 x 4 x 4 box\nbox 4 4 4\npiece D 32 : 0,0,0 1,0,0\n');
const copyCharacters = 'DabcdefghijklmnopqrstuvwxyzABCEF';
const dominoLine = Array.from({ length: 64 }, (_, c) => copyCharacters[c >> 1]).join('');

const pages = [
  makePage('builtin', [], builtinLines, [3, 4, 5]),
  makePage('hole', ['--puzzle', holeFile], holeLines, [8, 8, 1]),
  makePage('large-box', ['--puzzle', dominoFile], [dominoLine], [4, 4, 4]),
];

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cubepack-chromium-'));
const launchArgs = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--no-first-run', '--no-default-browser-check', '--disable-extensions',
  '--proxy-server=127.0.0.1:9', '--host-resolver-rules=MAP * ~NOTFOUND'];

async function launch(extra = []) {
  try {
    return await puppeteer.launch({
      executablePath: chromium, headless: true, userDataDir: fs.mkdtempSync(path.join(profile, 'p-')),
      args: [...launchArgs, ...extra],
    });
  } catch (e) {
    unavailable(`Chromium (${chromium}) did not start: ${e.message.split('\n')[0]}`);
  }
}

// Opens a page offline and records what it says and asks for.
async function open(browser, page) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1100, height: 700, deviceScaleFactor: 1 });
  const problems = [];
  const outside = [];
  tab.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  tab.on('pageerror', (e) => problems.push(e.message));
  await tab.setRequestInterception(true);
  const self = 'file://' + page.file;
  tab.on('request', (r) => {
    if (r.url() === self) r.continue();
    else {
      outside.push(r.url().slice(0, 100));
      r.abort();
    }
  });
  await tab.setOfflineMode(true);
  // The canvas's pixels, as the page's own 2-D canvas reads them back: one reader for every
  // check that looks at the picture, put into the page by the test, not by the page.
  await tab.evaluateOnNewDocument(() => {
    window.canvasImage = () => {
      const canvas = document.querySelector('#view canvas');
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      const g = copy.getContext('2d');
      g.drawImage(canvas, 0, 0);
      return g.getImageData(0, 0, copy.width, copy.height);
    };
  });
  await tab.goto(self, { waitUntil: 'load' });
  return { tab, problems, outside };
}

const pageState = (tab) => tab.evaluate(() => window.cubepackPage.state());

// A digest of the canvas's pixels.
async function canvasDigest(tab) {
  return tab.evaluate(() => {
    const pixels = window.canvasImage().data;
    let h = 2166136261;
    for (let i = 0; i < pixels.length; i += 7) h = Math.imul(h ^ pixels[i], 16777619) >>> 0;
    return h;
  });
}

// For each point, the share of the 5 x 5 pixels around it within a few levels of the colour.
async function colourShares(tab, probes) {
  return tab.evaluate((probes) => {
    const image = window.canvasImage();
    const canvas = document.querySelector('#view canvas');
    const scale = canvas.width / canvas.getBoundingClientRect().width;
    return probes.map(({ point, colour }) => {
      const p = window.cubepackPage.screenPoint(point[0], point[1], point[2]);
      const cx = Math.round(p.x * scale);
      const cy = Math.round(p.y * scale);
      let near = 0;
      let seen = null;
      for (let dy = -2; dy <= 2; ++dy)
        for (let dx = -2; dx <= 2; ++dx) {
          const x = cx + dx;
          const y = cy + dy;
          if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
          const i = 4 * (y * image.width + x);
          const px = [image.data[i], image.data[i + 1], image.data[i + 2]];
          if (dx === 0 && dy === 0) seen = px;
          if (px.every((v, k) => Math.abs(v - colour[k]) <= 6)) near += 1;
        }
      return { share: near / 25, seen };
    });
  }, probes);
}

function rgb(hex) {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

// The page's own data: the colours it was given, read from the embedded JSON.
const pageData = (tab) => tab.evaluate(() => JSON.parse(document.getElementById('cubepack-data').textContent));

async function setLayers(tab, mode, layer) {
  await tab.select('#layer-mode', mode);
  await tab.evaluate((layer) => {
    const range = document.getElementById('layer');
    range.value = String(layer);
    range.dispatchEvent(new Event('input', { bubbles: true }));
  }, layer);
}

async function setExplode(tab, percent) {
  await tab.evaluate((percent) => {
    const range = document.getElementById('explode');
    range.value = String(percent);
    range.dispatchEvent(new Event('input', { bubbles: true }));
  }, percent);
}

// With the layers up to z (or z alone) shown, the top face of every cell of layer z is in
// view from above: its centre must show the cell's piece in its full colour. Returns the
// cells that failed.
async function layerColours(tab, page, line, mode) {
  const [, , Z] = page.box;
  const data = await pageData(tab);
  const colourOf = new Map(data.pieces.map((p) => [p.character, rgb(p.colour)]));
  const wrong = [];
  for (let z = 0; z < Z; ++z) {
    await setLayers(tab, mode, z);
    const cells = cellsOf(page.box, line).filter((c) => c.z === z);
    const inside = cells.filter((c) => c.character !== '.');
    const probes = inside.map((c) => ({ point: [c.x + 0.5, c.y + 0.5, c.z + 1], colour: colourOf.get(c.character) }));
    const shares = await colourShares(tab, probes);
    shares.forEach((s, i) => {
      if (s.share < 0.5) wrong.push(`${JSON.stringify(inside[i])} shows ${s.seen} for ${probes[i].colour}`);
    });
    // Through a hole the sides of the pieces around it show, but no top: no piece's full colour.
    for (const c of cells.filter((c) => c.character === '.')) {
      const point = [c.x + 0.5, c.y + 0.5, c.z + 1];
      const tops = await colourShares(tab, [...colourOf.values()].map((colour) => ({ point, colour })));
      if (tops.some((s) => s.share >= 0.5)) wrong.push(`${JSON.stringify(c)}, outside the target, shows ${tops[0].seen}`);
    }
  }
  await setLayers(tab, 'all', Z - 1);
  return wrong;
}

// Where each piece's pixels lie on the canvas: the centre of those of any of its shades.
async function pieceCentres(tab) {
  return tab.evaluate(() => {
    const data = JSON.parse(document.getElementById('cubepack-data').textContent);
    const image = window.canvasImage();
    const shades = [1, 0.86, 0.72];
    const keys = new Map();
    data.pieces.forEach((p, index) => {
      const c = [1, 3, 5].map((i) => parseInt(p.colour.slice(i, i + 2), 16));
      for (const s of shades) keys.set(c.map((v) => Math.round(v * s) >> 2).join(), index);
    });
    const sums = data.pieces.map(() => [0, 0, 0]);
    for (let y = 0; y < image.height; y += 2)
      for (let x = 0; x < image.width; x += 2) {
        const i = 4 * (y * image.width + x);
        const key = [0, 1, 2].map((k) => image.data[i + k] >> 2).join();
        const index = keys.get(key);
        if (index === undefined) continue;
        sums[index][0] += x;
        sums[index][1] += y;
        sums[index][2] += 1;
      }
    // By piece index; a piece with hardly a pixel in view has none.
    return sums.map((s) => (s[2] > 20 ? [s[0] / s[2], s[1] / s[2]] : null));
  });
}

const seen = (centres) => centres.filter((c) => c !== null);

const browser = await launch();
try {
  for (const page of pages) {
    const { tab, problems, outside } = await open(browser, page);
    const state = await pageState(tab);
    check(state.webgl && state.count === page.lines.length, `${page.name}: the 3-D view starts with ${page.lines.length} packings`, JSON.stringify(state));
    const title = await tab.title();
    check(title.includes(page.name === 'builtin' ? 'the built-in puzzle' : path.basename(page.name === 'hole' ? holeFile : dominoFile)),
      `${page.name}: the title names the puzzle`, title);
    const wrong = await layerColours(tab, page, page.lines[0], 'upto');
    check(wrong.length === 0, `${page.name}: every cell's top, with the layers up to its own, shows its piece's colour`, wrong.slice(0, 3).join('; '));

    if (page.name === 'builtin') {
      // The upper layers really are hidden: the check above passes only if the cells above
      // do not cover the layer below, and they differ from it in many places.
      const line = page.lines[0];
      const differing = cellsOf(page.box, line).filter((c) => c.z + 1 < page.box[2] && line[c.x + 3 * (c.y + 4 * (c.z + 1))] !== c.character);
      check(differing.length > 10, 'builtin: the layer check sees cells unlike the cell above them', String(differing.length));
      const only = await layerColours(tab, page, line, 'only');
      check(only.length === 0, 'builtin: each layer alone shows its own pieces', only.slice(0, 3).join('; '));

      // Next and previous: the picture, the k of n text and the text form follow.
      const first = await canvasDigest(tab);
      await tab.click('#next');
      const position = () => tab.$eval('#position', (e) => e.textContent);
      const textForm = () => tab.$eval('#text-form', (e) => e.textContent);
      check(await position() === `2 of ${page.lines.length}` && await textForm() === page.lines[1],
        'builtin: Next shows packing 2 of 3 and its text', await position());
      const second = await canvasDigest(tab);
      check(second !== first, 'builtin: Next changes the picture');
      const wrongSecond = await layerColours(tab, page, page.lines[1], 'upto');
      check(wrongSecond.length === 0, 'builtin: packing 2 shows its own colours', wrongSecond.slice(0, 3).join('; '));
      await tab.click('#previous');
      check(await position() === `1 of ${page.lines.length}` && await canvasDigest(tab) === first,
        'builtin: Previous shows packing 1 again, as it was drawn');
      await tab.focus('#view');
      await tab.keyboard.press('End');
      check(await position() === `3 of 3`, 'builtin: End goes to the last packing', await position());
      await tab.keyboard.press('ArrowLeft');
      check(await position() === `2 of 3`, 'builtin: the left arrow goes back one', await position());
      await tab.click('#number', { clickCount: 3 });
      await tab.keyboard.type('1');
      await tab.keyboard.press('Enter');
      check(await position() === `1 of 3`, 'builtin: the number box goes to packing 1', await position());
      await tab.focus('#view');

      // Explode pulls the pieces apart: the pixels of most pieces move away from the centre of
      // the box on the canvas, and their mean distance from it grows. (What shows of a piece
      // at rest is its outer side, already off its centre, so no exact ratio holds; a piece
      // pulled towards the camera may even seem to move in.)
      const centre = await tab.evaluate((b) => window.cubepackPage.screenPoint(b[0] / 2, b[1] / 2, b[2] / 2), page.box);
      const away = (c) => (c === null ? null : Math.hypot(c[0] - centre.x, c[1] - centre.y));
      const before = (await pieceCentres(tab)).map(away);
      await setExplode(tab, 100);
      const after = (await pieceCentres(tab)).map(away);
      const both = before.map((b, i) => [b, after[i]]).filter(([b, a]) => b !== null && a !== null);
      const outward = both.filter(([b, a]) => a > b + 5).length;
      const mean = (k) => both.reduce((sum, d) => sum + d[k], 0) / both.length;
      check(both.length >= 10 && 3 * outward >= 2 * both.length && mean(1) > 1.2 * mean(0),
        'builtin: explode moves the pieces apart',
        `${outward} of ${both.length} pieces outward, mean distance ${mean(0).toFixed(1)} to ${mean(1).toFixed(1)} pixels`);
      await setExplode(tab, 0);

      // Hover names a piece, a click shows it alone, Escape brings the others back.
      const line0 = page.lines[0];
      const top = cellsOf(page.box, line0).filter((c) => c.z === page.box[2] - 1)[5];
      const at = await tab.evaluate((p) => {
        const s = window.cubepackPage.screenPoint(p[0], p[1], p[2]);
        const r = document.querySelector('#view canvas').getBoundingClientRect();
        return { x: r.left + s.x, y: r.top + s.y };
      }, [top.x + 0.5, top.y + 0.5, top.z + 1]);
      await tab.mouse.move(at.x, at.y);
      const tip = await tab.$eval('#tip', (e) => (e.hidden ? '' : e.textContent));
      check(tip === `piece ${top.character}`, 'builtin: the pointer on a piece names it', tip);
      await tab.mouse.click(at.x, at.y);
      const alone = await pageState(tab);
      const centres = await pieceCentres(tab);
      check(alone.solo === top.character && seen(centres).length === 1, 'builtin: a click shows that piece alone', `${alone.solo}, ${seen(centres).length} pieces seen`);
      await tab.keyboard.press('Escape');
      check((await pageState(tab)).solo === null && seen(await pieceCentres(tab)).length > 8, 'builtin: Escape shows every piece again');
      // By touch: a tap names the piece, a second tap on it shows it alone.
      await tab.touchscreen.tap(at.x, at.y);
      const named = await tab.$eval('#piece-name', (e) => e.textContent);
      const afterOneTap = (await pageState(tab)).solo;
      await tab.touchscreen.tap(at.x, at.y);
      check(named === `piece ${top.character}` && afterOneTap === null && (await pageState(tab)).solo === top.character,
        'builtin: a tap names a piece and a second tap shows it alone', `${named}, ${afterOneTap}`);
      await tab.keyboard.press('Escape');

      // The README's picture: a little exploded, one piece named.
      await setExplode(tab, 30);
      await tab.evaluate(() => document.activeElement && document.activeElement.blur());
      await tab.mouse.move(at.x + 1, at.y + 1);
      await tab.screenshot({ path: path.join(outDir, 'show-html.png') });
      await setExplode(tab, 0);
    }
    check(problems.length === 0, `${page.name}: no console error`, problems.join(' | '));
    check(outside.length === 0, `${page.name}: no request outside the page`, outside.join(' '));
    await tab.close();
  }
} finally {
  await browser.close();
}

// Without WebGL the page shows the still SVG picture of the first packing instead.
const plain = await launch(['--disable-webgl', '--disable-3d-apis']);
try {
  const { tab, problems, outside } = await open(plain, pages[0]);
  const state = await pageState(tab);
  const still = await tab.$eval('#still', (e) => {
    const r = e.getBoundingClientRect();
    return { shown: r.width > 100 && r.height > 100, svg: !!e.querySelector('svg polygon') };
  });
  check(!state.webgl && still.shown && still.svg, 'without WebGL: the still picture is shown', JSON.stringify({ state, still }));
  await tab.click('#next');
  check(await tab.$eval('#text-form', (e) => e.textContent) === pages[0].lines[1], 'without WebGL: Next still steps the text form');
  check(problems.length === 0 && outside.length === 0, 'without WebGL: no console error, no request outside', problems.concat(outside).join(' | '));
} finally {
  await plain.close();
}

fs.rmSync(profile, { recursive: true, force: true });
fs.rmSync(work, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
