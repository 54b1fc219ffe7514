// The page around the game: loads the program, the sound bank and the pictures, starts the game
// in the canvas, starts the sound and goes full screen on the first tap, and offers the headless
// driver to scripts and tests:
//
//   await window.zokiHeadless(scriptText, {seed: 3, screen: '1280x720'})  -> what
//       `zoki --headless --script - --seed 3 --screen 1280x720` prints, on a fresh store
//   await window.zokiAutoplay({seed: 3, runs: 1, difficulty: 2, bpm: 180}) -> what
//       `zoki --headless --autoplay --seed 3 --runs 1 --difficulty 2 --bpm 180` prints
//
// Address options: ?audio-buffer=N (frames a sound buffer), ?autoplay[=SEED] (the bot plays),
// ?nogame (load without starting the game, for tests of the headless driver alone).
(function () {
  'use strict';
  var status = document.getElementById('zoki-status');
  var canvas = document.getElementById('zoki-canvas');
  var params = new URLSearchParams(location.search);
  var output = null;  // lines of standard output while a headless run collects them

  function show(text) {
    status.textContent = text;
    status.className = text ? '' : 'gone';
  }

  function bytes(url) {
    return fetch(url).then(function (r) {
      if (!r.ok) throw new Error(url + ': HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function (b) { return new Uint8Array(b); });
  }

  // The sprite manifest (name, file, width and height in world units) and every picture in it,
  // decoded before the first frame so that no frame draws a picture still on its way.
  function loadSprites() {
    return fetch('assets/sprites/sprites.tsv').then(function (r) {
      if (!r.ok) throw new Error('sprites.tsv: HTTP ' + r.status);
      return r.text();
    }).then(function (text) {
      var sprites = new Map();
      var loads = [];
      text.split('\n').forEach(function (line) {
        var f = line.replace(/\r$/, '').split('\t');
        if (f.length !== 4 || !f[0] || line[0] === '#') return;
        var entry = {file: f[1], widthUnits: parseFloat(f[2]), heightUnits: parseFloat(f[3]), image: null};
        if (!(entry.widthUnits > 0 && entry.heightUnits > 0)) return;
        sprites.set(f[0], entry);
        // Fetched and decoded off the main thread, all at once.
        loads.push(fetch('assets/sprites/' + encodeURIComponent(f[1])).then(function (r) {
          if (!r.ok) throw new Error('HTTP ' + r.status);
          return r.blob();
        }).then(function (blob) { return createImageBitmap(blob); }).then(function (bitmap) {
          entry.image = bitmap;
        }, function (e) {
          console.warn('zoki: sprite ' + f[0] + ': cannot load ' + f[1] + ' (' + e.message + '); drawing a grey box');
        }));
      });
      return Promise.all(loads).then(function () { return sprites; });
    }).catch(function (e) {
      console.warn('zoki: no sprite manifest (' + e.message + '); every picture draws as a placeholder');
      return new Map();
    });
  }

  function args(list) { return list.join('\n'); }

  function collect(module, run) {
    output = [];
    var lines;
    try {
      run();
    } finally {
      lines = output;
      output = null;
    }
    return lines.map(function (l) { return l + '\n'; }).join('');
  }

  var started = Promise.all([
    createZoki({
      canvas: canvas,
      print: function (line) { if (output) output.push(line); else console.log(line); },
      printErr: function (line) { console.warn(line); },
    }),
    bytes('assets/CueSheet_0.acb').catch(function (e) {
      console.warn('zoki: the sound bank did not load (' + e.message + '); playing silently');
      return null;
    }),
    loadSprites(),
  ]).then(function (all) {
    var module = all[0];
    module.FS.mkdir('/assets');
    if (all[1]) module.FS.writeFile('/assets/CueSheet_0.acb', all[1]);
    module.zokiSprites = all[2];
    var answers = {}, nextRequest = 1;
    module.zokiWebAnswered = function (id, status, body, error) {
      var done = answers[id];
      delete answers[id];
      if (done) done({status: status, body: body, error: error});
    };

    window.zokiHeadless = function (script, options) {
      var o = options || {};
      var list = ['--headless', '--script', '-', '--seed', String(o.seed === undefined ? 1 : o.seed)];
      if (o.screen) list.push('--screen', o.screen);
      return Promise.resolve(collect(module, function () {
        module.ccall('zoki_headless', 'number', ['string', 'string'], [args(list), String(script)]);
      }));
    };
    window.zokiAutoplay = function (options) {
      var o = options || {};
      var list = ['--headless', '--autoplay', '--seed', String(o.seed === undefined ? 1 : o.seed),
        '--runs', String(o.runs || 1)];
      if (o.difficulty !== undefined) list.push('--difficulty', String(o.difficulty));
      if (o.bpm !== undefined) list.push('--bpm', String(o.bpm));
      return Promise.resolve(collect(module, function () {
        module.ccall('zoki_autoplay', 'number', ['string'], [args(list)]);
      }));
    };
    window.zoki = {
      module: module,
      // The page's own figures: the first frame (ms on the page clock), the last frame's work
      // (ms), the last cue's latency from its frame to its sound, the sound's stated latency.
      // The live game's state (as the driver's `print` gives it) and where an object is shown.
      state: function () { return JSON.parse(module.ccall('zoki_state', 'string', [], []) || 'null'); },
      pointOf: function (name) {
        var p = module.ccall('zoki_point_of', 'string', ['string'], [name]);
        if (!p) return null;
        var xy = p.split(' ').map(Number);
        return {x: xy[0], y: xy[1]};
      },
      figures: function () {
        var f = function (k) { return module.ccall('zoki_figure', 'number', ['number'], [k]); };
        var audio = module.zokiAudio;
        return {firstFrameMs: f(0), frameWorkMs: f(1), cueLatencyMs: f(2), statedLatencyMs: f(3), driftMs: f(4),
          snaps: f(5), headroomMs: f(6), latencyChanges: f(7), queueFrames: f(8), soundSettled: f(9) === 1,
          starvedFrames: audio ? audio.starved : 0};
      },
      // The canvas as the game's screenshot takes it: PNG bytes.
      screenshot: function () {
        var size = module._malloc(4);
        try {
          var p = module.ccall('zoki_screenshot', 'number', ['number'], [size]);
          var n = module.HEAP32[size >> 2];
          return p ? module.HEAPU8.slice(p, p + n) : null;
        } finally {
          module._free(size);
        }
      },
      // One request through the game's own web client: {status, body, error}.
      request: function (method, url, body) {
        var id = nextRequest++;
        return new Promise(function (resolve) {
          answers[id] = resolve;
          module.ccall('zoki_web_request', null, ['number', 'string', 'string', 'string'], [id, method, url, body || '']);
        });
      },
    };

    // Sound may start only on a gesture; a tap on a phone also takes the page full screen.
    var unlock = function (e) {
      var audio = module.zokiAudio;
      if (audio && audio.ctx.state !== 'running') audio.ctx.resume();
      if (e.type === 'touchend' && !document.fullscreenElement && document.documentElement.requestFullscreen) {
        document.documentElement.requestFullscreen({navigationUI: 'hide'}).catch(function () {});
      }
    };
    ['touchend', 'mousedown', 'keydown'].forEach(function (type) {
      window.addEventListener(type, unlock, {capture: true, passive: true});
    });

    if (params.has('nogame')) {
      show('');
      return;
    }
    var buffer = parseInt(params.get('audio-buffer') || '0', 10) || 0;
    var list = params.has('autoplay') ? ['--autoplay', '--seed', params.get('autoplay') || '1'] : [];
    var rc = module.ccall('zoki_start', 'number', ['string', 'number'], [args(list), buffer]);
    if (rc !== 0) throw new Error('the game did not start (status ' + rc + ')');
    show('');
    canvas.focus();
  }).catch(function (e) {
    show('zoki could not start: ' + e.message);
    console.error('zoki: ' + e.message);
    throw e;
  });
  window.zokiReady = started;
})();
