// The script of the page that `cubepack show --html` writes: builds the packings held in
// #cubepack-data as three.js meshes and wires the controls. It runs on the three.js that the
// build embedded (Debian's r111, a classic script defining THREE and THREE.OrbitControls).
(function () {
  'use strict';

  const data = JSON.parse(document.getElementById('cubepack-data').textContent);
  const [X, Y, Z] = data.box;
  const lines = data.packings.split('\n');
  const pieces = new Map(data.pieces.map((p) => [p.character, p]));
  const OutsideCharacter = '.';

  // Faces are lit as the SVG picture shades them: tops in the piece's own colour, the sides
  // across y at 86 % and across x at 72 %, so each face reads the same from any side.
  const Shade = { x: 0.72, y: 0.86, z: 1.0 };
  const ExplodeReach = 0.7; // at full explode a piece stands 1.7 times as far from the centre
  const TapTravel = 6; // pixels a pointer may move and still click rather than drag

  const state = {
    index: 0, // the packing shown, from 0
    explode: 0, // 0 to 1
    layerMode: 'all', // 'all', 'upto' or 'only'
    layer: Z - 1,
    solo: null, // the character of the piece shown alone, or null
  };

  const el = (id) => document.getElementById(id);
  const position = el('position');
  const number = el('number');
  const textForm = el('text-form');
  const pieceName = el('piece-name');

  function cellIndex(x, y, z) {
    return x + X * (y + Y * z);
  }

  // Box cell (x, y, z) to the scene, whose y axis is up: x stays, box z goes up and box y goes
  // away from the first view. A proper rotation, so no piece is seen as its mirror image.
  function scenePoint(x, y, z) {
    return new THREE.Vector3(x - X / 2, z - Z / 2, Y / 2 - y);
  }

  function webglWorks() {
    try {
      const canvas = document.createElement('canvas');
      return !!(window.WebGLRenderingContext &&
        (canvas.getContext('webgl') || canvas.getContext('experimental-webgl')));
    } catch (e) {
      return false;
    }
  }

  function showPosition() {
    const line = lines[state.index];
    position.textContent = (state.index + 1) + ' of ' + lines.length;
    if (document.activeElement !== number) number.value = String(state.index + 1);
    textForm.textContent = line;
    el('previous').disabled = state.index === 0;
    el('next').disabled = state.index === lines.length - 1;
  }

  if (typeof THREE === 'undefined' || !webglWorks()) {
    // The still picture stays; the text form still steps through the list.
    document.body.classList.add('no-webgl');
    el('still-note').textContent = 'This browser shows no WebGL, so the 3-D view is off: ' +
      'a still picture of packing 1. The text form below follows the packing chosen.';
    const go = (i) => {
      state.index = Math.max(0, Math.min(lines.length - 1, i));
      showPosition();
    };
    el('previous').addEventListener('click', () => go(state.index - 1));
    el('next').addEventListener('click', () => go(state.index + 1));
    number.addEventListener('change', () => go(Number(number.value) - 1));
    showPosition();
    window.cubepackPage = { state: () => Object.assign({ webgl: false, count: lines.length }, state) };
    return;
  }
  document.body.classList.add('webgl');

  const view = el('view');
  const tip = el('tip');
  const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setClearColor(0xffffff, 1);
  view.insertBefore(renderer.domElement, tip);

  const scene = new THREE.Scene();
  const camera = new THREE.PerspectiveCamera(35, 1, 0.1, 1000);
  const controls = new THREE.OrbitControls(camera, renderer.domElement);
  controls.enableKeys = false; // the page's keys step and explode; the mouse turns
  controls.addEventListener('change', render);

  // The first view: from above the corner of large x and small y, as the SVG picture, far
  // enough for the box to fit with room for the pieces pulled apart.
  function resetView() {
    const radius = 0.5 * Math.sqrt(X * X + Y * Y + Z * Z);
    const distance = 1.45 * radius / Math.sin(camera.fov / 2 * Math.PI / 180);
    const direction = new THREE.Vector3(0.8, 1.0, 1.1).normalize();
    camera.position.copy(direction.multiplyScalar(distance));
    camera.near = distance / 100;
    camera.far = distance * 10;
    controls.target.set(0, 0, 0);
    camera.updateProjectionMatrix();
    controls.update();
  }

  // The faint grid of the target's cells in the layers shown, so that a shape with holes
  // shows its form, and the cells of a piece shown alone their place in it.
  function targetGrid(line) {
    const seen = new Set();
    const points = [];
    const edge = (a, b) => {
      const key = a.join() + '|' + b.join();
      if (seen.has(key)) return;
      seen.add(key);
      points.push(scenePoint(a[0], a[1], a[2]), scenePoint(b[0], b[1], b[2]));
    };
    for (let z = 0; z < Z; ++z)
      for (let y = 0; y < Y; ++y)
        for (let x = 0; x < X; ++x) {
          if (!layerShown(z) || line[cellIndex(x, y, z)] === OutsideCharacter) continue;
          for (let a = 0; a < 2; ++a)
            for (let b = 0; b < 2; ++b) {
              edge([x, y + a, z + b], [x + 1, y + a, z + b]);
              edge([x + a, y, z + b], [x + a, y + 1, z + b]);
              edge([x + a, y + b, z], [x + a, y + b, z + 1]);
            }
        }
    const geometry = new THREE.BufferGeometry().setFromPoints(points);
    const material = new THREE.LineBasicMaterial({ color: 0x000000, transparent: true, opacity: 0.12, depthWrite: false });
    return new THREE.LineSegments(geometry, material);
  }

  // The six faces of a cube: the axis a face is across, its side, and its corners in the
  // order that faces outward.
  const Faces = [
    { axis: 0, normal: [1, 0, 0], corners: [[1, 0, 0], [1, 1, 0], [1, 1, 1], [1, 0, 1]] },
    { axis: 0, normal: [-1, 0, 0], corners: [[0, 0, 0], [0, 0, 1], [0, 1, 1], [0, 1, 0]] },
    { axis: 1, normal: [0, 1, 0], corners: [[0, 1, 0], [0, 1, 1], [1, 1, 1], [1, 1, 0]] },
    { axis: 1, normal: [0, -1, 0], corners: [[0, 0, 0], [1, 0, 0], [1, 0, 1], [0, 0, 1]] },
    { axis: 2, normal: [0, 0, 1], corners: [[0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1]] },
    { axis: 2, normal: [0, 0, -1], corners: [[0, 0, 0], [0, 1, 0], [1, 1, 0], [1, 0, 0]] },
  ];
  const AxisShade = [Shade.x, Shade.y, Shade.z];

  // One piece as a mesh of the faces it shows (those not against another cube of its own
  // that is shown) and its outline: the edges of those faces where the surface folds or ends.
  function pieceObject(character, cells, shown) {
    const piece = pieces.get(character);
    const colour = new THREE.Color(piece ? piece.colour : '#808080');
    const inPiece = (x, y, z) => x >= 0 && y >= 0 && z >= 0 && x < X && y < Y && z < Z &&
      shown[cellIndex(x, y, z)] === character;
    const positions = [];
    const colours = [];
    const indices = [];
    const outline = [];
    const centre = new THREE.Vector3();
    for (const [x, y, z] of cells) {
      centre.add(scenePoint(x + 0.5, y + 0.5, z + 0.5));
      for (const face of Faces) {
        const [nx, ny, nz] = face.normal;
        if (inPiece(x + nx, y + ny, z + nz)) continue;
        const base = positions.length / 3;
        const shade = AxisShade[face.axis];
        for (const [cx, cy, cz] of face.corners) {
          const p = scenePoint(x + cx, y + cy, z + cz);
          positions.push(p.x, p.y, p.z);
          colours.push(colour.r * shade, colour.g * shade, colour.b * shade);
        }
        indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
        // An edge of this face is drawn unless the same face goes on, flat, in the
        // neighbouring cube of the piece on that side.
        for (let i = 0; i < 4; ++i) {
          const a = face.corners[i];
          const b = face.corners[(i + 1) % 4];
          const c = face.corners[(i + 2) % 4]; // the corner across decides the side
          const step = [0, 1, 2].map((k) => (a[k] === b[k] && a[k] !== c[k] ? (a[k] === 1 ? 1 : -1) : 0));
          const [sx, sy, sz] = step;
          const flat = inPiece(x + sx, y + sy, z + sz) && !inPiece(x + sx + nx, y + sy + ny, z + sz + nz);
          if (!flat) outline.push(scenePoint(x + a[0], y + a[1], z + a[2]), scenePoint(x + b[0], y + b[1], z + b[2]));
        }
      }
    }
    centre.divideScalar(cells.length);
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
    geometry.setAttribute('color', new THREE.Float32BufferAttribute(colours, 3));
    geometry.setIndex(indices);
    geometry.computeBoundingSphere();
    const material = new THREE.MeshBasicMaterial({
      vertexColors: THREE.VertexColors !== undefined ? THREE.VertexColors : true,
      side: THREE.DoubleSide,
      polygonOffset: true, // the outline wins over the faces it lies on
      polygonOffsetFactor: 1,
      polygonOffsetUnits: 1,
    });
    const group = new THREE.Group();
    const mesh = new THREE.Mesh(geometry, material);
    mesh.userData.character = character;
    group.add(mesh);
    const lineGeometry = new THREE.BufferGeometry().setFromPoints(outline);
    group.add(new THREE.LineSegments(lineGeometry, new THREE.LineBasicMaterial({ color: 0x202020 })));
    group.userData = { character: character, centre: centre, mesh: mesh };
    return group;
  }

  let grid = null;
  let pieceGroups = [];

  function layerShown(z) {
    if (state.layerMode === 'upto') return z <= state.layer;
    if (state.layerMode === 'only') return z === state.layer;
    return true;
  }

  function disposeObject(object) {
    object.traverse((o) => {
      if (o.geometry) o.geometry.dispose();
      if (o.material) o.material.dispose();
    });
    scene.remove(object);
  }

  // Rebuilds the scene for the packing, the layers and the piece chosen.
  function build() {
    const line = lines[state.index];
    for (const g of pieceGroups) disposeObject(g);
    pieceGroups = [];
    if (grid) disposeObject(grid);
    grid = targetGrid(line);
    scene.add(grid);
    const shown = new Array(line.length).fill(OutsideCharacter);
    const cellsOf = new Map();
    for (let z = 0; z < Z; ++z) {
      if (!layerShown(z)) continue;
      for (let y = 0; y < Y; ++y)
        for (let x = 0; x < X; ++x) {
          const c = cellIndex(x, y, z);
          const character = line[c];
          if (character === OutsideCharacter) continue;
          if (state.solo !== null && character !== state.solo) continue;
          shown[c] = character;
          if (!cellsOf.has(character)) cellsOf.set(character, []);
          cellsOf.get(character).push([x, y, z]);
        }
    }
    for (const [character, cells] of cellsOf) {
      const group = pieceObject(character, cells, shown);
      pieceGroups.push(group);
      scene.add(group);
    }
    place();
  }

  // Moves each piece out from the centre of the box by the explode setting.
  function place() {
    for (const g of pieceGroups) g.position.copy(g.userData.centre).multiplyScalar(state.explode * ExplodeReach);
    render();
  }

  function resize() {
    const width = view.clientWidth;
    const height = view.clientHeight;
    renderer.setSize(width, height, true);
    camera.aspect = width / Math.max(1, height);
    camera.updateProjectionMatrix();
    render();
  }

  function render() {
    renderer.render(scene, camera);
  }

  function showPacking(i) {
    const next = Math.max(0, Math.min(lines.length - 1, i));
    if (next !== state.index) {
      state.index = next;
      state.solo = null;
      el('all-pieces').disabled = true;
      pieceName.innerHTML = '&nbsp;';
      build();
    }
    showPosition();
  }

  function setExplode(fraction) {
    state.explode = Math.max(0, Math.min(1, fraction));
    el('explode').value = String(Math.round(state.explode * 100));
    place();
  }

  function setLayers(mode, layer) {
    state.layerMode = mode;
    state.layer = Math.max(0, Math.min(Z - 1, layer));
    el('layer-mode').value = mode;
    el('layer').value = String(state.layer);
    el('layer').disabled = mode === 'all';
    el('layer-value').textContent = String(state.layer);
    build();
  }

  function setSolo(character) {
    state.solo = character;
    el('all-pieces').disabled = character === null;
    build();
  }

  // The piece under a point of the canvas, or null.
  const raycaster = new THREE.Raycaster();
  function pieceAt(clientX, clientY) {
    const rect = renderer.domElement.getBoundingClientRect();
    const pointer = new THREE.Vector2(((clientX - rect.left) / rect.width) * 2 - 1,
      -((clientY - rect.top) / rect.height) * 2 + 1);
    raycaster.setFromCamera(pointer, camera);
    const hits = raycaster.intersectObjects(pieceGroups.map((g) => g.userData.mesh));
    return hits.length > 0 ? hits[0].object.userData.character : null;
  }

  function labelOf(character) {
    const piece = pieces.get(character);
    return piece ? piece.label : 'piece ' + character;
  }

  function showName(character, clientX, clientY) {
    if (character === null) {
      tip.hidden = true;
      return;
    }
    const label = labelOf(character);
    const rect = view.getBoundingClientRect();
    tip.textContent = label;
    tip.style.left = (clientX - rect.left + 14) + 'px';
    tip.style.top = (clientY - rect.top + 14) + 'px';
    tip.hidden = false;
    pieceName.textContent = label + (state.solo === character ? ' (shown alone)' : '');
  }

  // Hover names a piece; a click (a press that hardly moved) shows it alone, and a click on
  // the piece shown alone, or beside every piece, brings them all back. A touch names the
  // piece it lands on, and a second tap on the same piece shows it alone.
  let press = null;
  let tapped = null;
  const canvas = renderer.domElement;
  canvas.addEventListener('pointermove', (e) => {
    if (e.pointerType === 'mouse' && e.buttons === 0) showName(pieceAt(e.clientX, e.clientY), e.clientX, e.clientY);
  });
  canvas.addEventListener('pointerleave', () => { tip.hidden = true; });
  canvas.addEventListener('pointerdown', (e) => {
    press = { x: e.clientX, y: e.clientY };
  });
  canvas.addEventListener('pointerup', (e) => {
    if (!press || Math.hypot(e.clientX - press.x, e.clientY - press.y) > TapTravel) return;
    press = null;
    const character = pieceAt(e.clientX, e.clientY);
    if (e.pointerType === 'touch' && character !== null && tapped !== character) {
      tapped = character;
      showName(character, e.clientX, e.clientY);
      return;
    }
    tapped = null;
    if (character === null || state.solo === character) setSolo(null);
    else setSolo(character);
    showName(character, e.clientX, e.clientY);
  });

  el('previous').addEventListener('click', () => showPacking(state.index - 1));
  el('next').addEventListener('click', () => showPacking(state.index + 1));
  number.addEventListener('change', () => {
    const n = Number(number.value);
    if (Number.isInteger(n)) showPacking(n - 1);
    else showPosition();
  });
  el('explode').addEventListener('input', () => setExplode(Number(el('explode').value) / 100));
  el('layer-mode').addEventListener('change', () => setLayers(el('layer-mode').value, state.layer));
  el('layer').addEventListener('input', () => setLayers(state.layerMode, Number(el('layer').value)));
  el('all-pieces').addEventListener('click', () => setSolo(null));
  el('reset-view').addEventListener('click', () => resetView());

  const LayerModes = ['all', 'upto', 'only'];
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const target = e.target;
    const typing = target && (target.tagName === 'INPUT' || target.tagName === 'SELECT');
    if (typing && e.key !== 'Escape') return;
    const actions = {
      ArrowRight: () => showPacking(state.index + 1),
      n: () => showPacking(state.index + 1),
      ArrowLeft: () => showPacking(state.index - 1),
      p: () => showPacking(state.index - 1),
      Home: () => showPacking(0),
      End: () => showPacking(lines.length - 1),
      g: () => { number.focus(); number.select(); },
      '+': () => setExplode(state.explode + 0.1),
      '=': () => setExplode(state.explode + 0.1),
      '-': () => setExplode(state.explode - 0.1),
      ArrowUp: () => setLayers(state.layerMode === 'all' ? 'upto' : state.layerMode,
        state.layerMode === 'all' ? Z - 1 : state.layer + 1),
      ArrowDown: () => setLayers(state.layerMode === 'all' ? 'upto' : state.layerMode,
        state.layerMode === 'all' ? Z - 2 : state.layer - 1),
      l: () => setLayers(LayerModes[(LayerModes.indexOf(state.layerMode) + 1) % LayerModes.length], state.layer),
      Escape: () => { if (typing) target.blur(); setSolo(null); },
      r: () => resetView(),
      '?': () => { el('keys').open = !el('keys').open; },
    };
    const action = actions[e.key];
    if (action) {
      e.preventDefault();
      action();
    }
  });
  window.addEventListener('resize', resize);

  // For scripts and tests: where a point of the box (in cells, unexploded) falls on the
  // canvas, in CSS pixels from its top left corner, and the page's settings.
  window.cubepackPage = {
    screenPoint(x, y, z) {
      const p = scenePoint(x, y, z).project(camera);
      const rect = canvas.getBoundingClientRect();
      return { x: (p.x + 1) / 2 * rect.width, y: (1 - p.y) / 2 * rect.height };
    },
    state: () => Object.assign({ webgl: true, count: lines.length }, state),
  };

  resetView();
  build();
  resize();
  showPosition();
}());
