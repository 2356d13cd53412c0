// web/tests/pack_assets.test.mjs - web/pack_assets.py makes the assets the page carries: JSON
// without its layout that reads as the original does, only what the game reads at play, and a
// repack that follows the assets (a file gone from them is gone from the page).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const packer = join(dirname(fileURLToPath(import.meta.url)), '..', 'pack_assets.py');
const base = mkdtempSync(join(tmpdir(), 'runner-pack-'));
after(() => rmSync(base, { recursive: true, force: true }));

const write = (path, text) => {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
};
const pack = (assets, out) => spawnSync('python3', [packer, assets, out], { encoding: 'utf8' });

test('JSON loses its blanks and nothing else; tool inputs and notes stay out', () => {
  const assets = join(base, 'assets');
  const out = join(base, 'out');
  // Blanks, quotes and backslashes inside strings are the text; numbers stay as written.
  const scene = '{\n  "name": "Level 1 \\"a grow\\"",\n  "path": "a\\\\ b",\n  "at": [1.50, -0.0, 2e-05],\n' +
    '\t"spaced": " x  y ",\r\n  "empty": { }\n}\n';
  write(join(assets, 'scenes', 'level01.json'), scene);
  write(join(assets, 'sounds', 'join.wav'), 'RIFF  bytes as they are ');
  write(join(assets, 'levels', 'level01.json'), '{"kind": "crowd"}');
  write(join(assets, 'roads', 'level01.road.json'), '{}');
  write(join(assets, 'scenes', 'README.md'), 'notes');
  const result = pack(assets, out);
  assert.equal(result.status, 0, result.stderr);

  const packed = readFileSync(join(out, 'scenes', 'level01.json'), 'utf8');
  assert.equal(packed, '{"name":"Level 1 \\"a grow\\"","path":"a\\\\ b","at":[1.50,-0.0,2e-05],"spaced":" x  y ","empty":{}}');
  assert.deepEqual(JSON.parse(packed), JSON.parse(scene));
  assert.equal(readFileSync(join(out, 'sounds', 'join.wav'), 'utf8'), 'RIFF  bytes as they are ');
  for (const left of ['levels', 'roads', join('scenes', 'README.md')]) assert.ok(!existsSync(join(out, left)), left);

  // A file removed from the assets leaves the page at the next packing.
  rmSync(join(assets, 'sounds', 'join.wav'));
  assert.equal(pack(assets, out).status, 0);
  assert.ok(!existsSync(join(out, 'sounds')));
  assert.ok(existsSync(join(out, 'scenes', 'level01.json')));
});

test('a file that is not JSON stops the packing, named, and leaves what was packed', () => {
  const assets = join(base, 'broken');
  const out = join(base, 'broken-out');
  write(join(assets, 'prefabs', 'good.json'), '{"a": 1}');
  assert.equal(pack(assets, out).status, 0);
  write(join(assets, 'prefabs', 'good.json'), '{"a": 1,');
  const result = pack(assets, out);
  assert.notEqual(result.status, 0);
  assert.match(result.stderr, /prefabs\/good\.json/);
  assert.equal(readFileSync(join(out, 'prefabs', 'good.json'), 'utf8'), '{"a":1}');
  assert.throws(() => execFileSync('python3', [packer, join(base, 'none'), out], { stdio: 'pipe' }), /no assets folder/);
});
