// The page around the game: loads the program, the sound bank and the pictures, starts the game
// in the canvas, starts the sound and goes full screen on the first tap, and offers the headless
// driver to scripts and tests:
//
//   await window.zokiHeadless(scriptText, {seed: 3, screen: '1280x720'})  -> what
//       `zoki --headless --script - --seed 3 --screen 1280x720` prints, on a fresh store
//   await window.zokiAutoplay({seed: 3, runs: 1, difficulty: 2, bpm: 180}) -> what
//       `zoki --headless --autoplay --seed 3 --runs 1 --difficulty 2 --bpm 180` prints
//
// Address options: ?audio-buffer=N (frames a sound buffer), ?audio=script (the sound through a
// script node, as on a plain http page on the local network), ?autoplay[=SEED] (the bot plays),
// ?nogame (load without starting the game, for tests of the headless driver alone).
//
// Settings: the game reads settings.txt beside the page, when the host serves one (the desktop's
// settings file format; docs/browser.md). Without one, the backend and the image host are the
// page's own server.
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

  // The pixel font: its metrics (for the game's layout) and its atlas (decoded here, for the
  // canvas); null when either does not load, and the labels use the page's own face.
  function loadFont() {
    return Promise.all([
      bytes('assets/font/zoki-font.tsv'),
      fetch('assets/font/zoki-font.png').then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.blob();
      }).then(function (blob) { return createImageBitmap(blob); }),
    ]).then(function (both) { return {metrics: both[0], atlas: both[1]}; }, function (e) {
      console.warn('zoki: the pixel font did not load (' + e.message + '); labels use the page\'s own face');
      return null;
    });
  }

  function args(list) { return list.join('\n'); }

  // The data folder's files that are no text entries of local storage — the runs' replays — are
  // kept in the page's IndexedDB: read in before the game starts, written back whenever the game
  // has kept one (module.zokiFilesChanged). Without IndexedDB they last as long as the page.
  var kDataDir = '/zoki-data';
  function keptFiles(module) {
    var FS = module.FS;
    FS.mkdir(kDataDir);
    var IDBFS = FS.filesystems && FS.filesystems.IDBFS;
    var unkept = function (why) {
      console.warn('zoki: replays are kept only while the page is open (' + why + ')');
      return Promise.resolve();
    };
    if (!IDBFS || typeof indexedDB === 'undefined') return unkept('no IndexedDB');
    try {
      FS.mount(IDBFS, {}, kDataDir);
    } catch (e) {
      return unkept(e.message || String(e));
    }
    var saving = false, again = false;
    module.zokiFilesChanged = function () {
      if (saving) {
        again = true;  // one write at a time; the next takes everything changed meanwhile
        return;
      }
      saving = true;
      FS.syncfs(false, function (err) {
        saving = false;
        if (err) console.warn('zoki: the replays could not be written to IndexedDB (' + err + ')');
        if (again) {
          again = false;
          module.zokiFilesChanged();
        }
      });
    };
    return new Promise(function (resolve) {
      FS.syncfs(true, function (err) {
        if (err) console.warn('zoki: the kept replays could not be read from IndexedDB (' + err + ')');
        resolve();
      });
    });
  }

  // The settings file beside the page, or null when the host serves none.
  function settingsText() {
    return fetch('settings.txt', {cache: 'no-store'}).then(function (r) {
      if (r.status === 404) return null;
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer().then(function (b) { return new Uint8Array(b); });
    }).catch(function (e) {
      console.warn('zoki: settings.txt did not load (' + e.message + '); using the defaults');
      return null;
    });
  }

  // One headless run at a time; each collects what it prints. `begin` starts it and `step` runs
  // it on until it ends (its status) or a `net wait` waits (-1): the page then waits here, in its
  // event loop, where the web answers come in.
  var runs = Promise.resolve();
  function collect(module, begin) {
    var run = runs.then(function () {
      output = [];
      return new Promise(function (resolve, reject) {
        var call = function (name) { return module.ccall(name, 'number', [], []); };
        var step = function () {
          try {
            var status = call('zoki_headless_step');
            if (status !== -1) return resolve(status);
            var until = performance.now() + 1000 * call('zoki_headless_wait_seconds');
            var poll = function () {
              if (call('zoki_headless_in_flight') === 0 || performance.now() >= until) step();
              else setTimeout(poll, 2);
            };
            poll();
          } catch (e) {
            reject(e);
          }
        };
        var status = begin();
        if (status === 0) step(); else resolve(status);
      }).then(function () {
        var lines = output;
        output = null;
        return lines.map(function (l) { return l + '\n'; }).join('');
      }, function (e) {
        output = null;
        throw e;
      });
    });
    runs = run.catch(function () {});
    return run;
  }

  // Text entry: a hidden input over the game's focused text field, so that a phone shows its
  // keyboard and an input method can compose (Japanese and the like). What it takes goes to the
  // game as typed text and leaves the input at once (so a password is never kept there); one
  // blank stays in it, so that a phone's delete key, which sends no key of its own, has
  // something to delete.
  function textEntry(module) {
    var input = document.getElementById('zoki-text');
    var KEPT = ' ';
    var fields = [];
    var composing = false;
    var reset = function () {
      input.value = KEPT;
      input.setSelectionRange(KEPT.length, KEPT.length);
    };
    var take = function () {
      if (composing) return;
      var v = input.value;
      if (v.length < KEPT.length) {
        module.ccall('zoki_text_backspace', null, [], []);
      } else {
        var typed = v.indexOf(KEPT) === 0 ? v.substring(KEPT.length) : v;
        if (typed) module.ccall('zoki_text_typed', null, ['string'], [typed]);
      }
      reset();
    };
    input.addEventListener('compositionstart', function () { composing = true; });
    input.addEventListener('compositionend', function () {
      composing = false;
      take();
    });
    input.addEventListener('input', function (e) {
      if (!e.isComposing) take();
    });
    var place = function (f) {
      input.style.left = f.x + 'px';
      input.style.top = f.y + 'px';
      input.style.width = Math.max(1, f.width) + 'px';
      input.style.height = Math.max(1, f.height) + 'px';
      var type = f.password ? 'password' : 'text';
      if (input.type !== type) input.type = type;
    };
    var focus = function (f) {
      place(f);
      if (document.activeElement !== input) {
        input.focus({preventScroll: true});
        reset();
      }
    };
    // The game says where its fields are after every frame that moved them.
    module.zokiTextFields = function (list) {
      fields = list;
      var focused = null;
      for (var k = 0; k < list.length; k++) if (list[k].focused) focused = list[k];
      if (focused) {
        focus(focused);
      } else if (document.activeElement === input) {
        input.blur();
        canvas.focus({preventScroll: true});
      }
    };
    module.zokiTextEntryFocused = function () { return document.activeElement === input; };
    // A phone shows its keyboard only for a focus given during the tap itself: a tap on a field
    // takes the text entry there at once (the game gives the field its focus at the next frame).
    canvas.addEventListener('touchend', function (e) {
      var t = e.changedTouches[0];
      if (!t) return;
      var box = canvas.getBoundingClientRect();
      var x = t.clientX - box.left, y = t.clientY - box.top;
      for (var k = 0; k < fields.length; k++) {
        var f = fields[k];
        if (x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height) return focus(f);
      }
    }, {passive: true});
  }

  // An address the game opens when the browser no longer lets the page open a tab by itself
  // (long after the tap): a link on the page, to tap.
  function linkOffer(module) {
    var link = document.getElementById('zoki-link');
    var timer = 0;
    var hide = function () {
      link.className = 'gone';
      link.removeAttribute('href');
    };
    link.addEventListener('click', function () { setTimeout(hide, 0); });
    module.zokiOfferLink = function (address) {
      var host = address;
      try {
        host = new URL(address).host;
      } catch (e) {
        // shown as it is
      }
      link.href = address;
      link.textContent = 'Open ' + host + ' \u2197';
      link.className = '';
      clearTimeout(timer);
      timer = setTimeout(hide, 20000);
    };
  }

  var started = Promise.all([
    createZoki({
      canvas: canvas,
      zokiScriptNode: params.get('audio') === 'script',
      print: function (line) { if (output) output.push(line); else console.log(line); },
      printErr: function (line) { console.warn(line); },
    }),
    bytes('assets/CueSheet_0.acb').catch(function (e) {
      console.warn('zoki: the sound bank did not load (' + e.message + '); playing silently');
      return null;
    }),
    loadSprites(),
    settingsText(),
    loadFont(),
  ]).then(function (all) {
    var module = all[0];
    module.FS.mkdir('/assets');
    if (all[1]) module.FS.writeFile('/assets/CueSheet_0.acb', all[1]);
    module.zokiSprites = all[2];
    if (all[3]) module.FS.writeFile('/settings.txt', all[3]);
    if (all[4]) {
      module.FS.mkdir('/assets/font');
      module.FS.writeFile('/assets/font/zoki-font.tsv', all[4].metrics);
      module.zokiFontAtlas = all[4].atlas;
    }
    textEntry(module);
    linkOffer(module);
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
      return collect(module, function () {
        return module.ccall('zoki_headless_begin', 'number', ['string', 'string'], [args(list), String(script)]);
      });
    };
    window.zokiAutoplay = function (options) {
      var o = options || {};
      var list = ['--headless', '--autoplay', '--seed', String(o.seed === undefined ? 1 : o.seed),
        '--runs', String(o.runs || 1)];
      if (o.difficulty !== undefined) list.push('--difficulty', String(o.difficulty));
      if (o.bpm !== undefined) list.push('--bpm', String(o.bpm));
      return collect(module, function () {
        module.ccall('zoki_autoplay', 'number', ['string'], [args(list)]);
        return 1;  // done: nothing to step
      });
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
          starvedFrames: audio ? audio.starved : 0, worklet: audio ? audio.worklet : null};
      },
      // The picture a score post takes now: JPEG bytes of the canvas.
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
      // An address opened as the game's links are.
      open: function (address) { module.ccall('zoki_open', null, ['string'], [address]); },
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
    return keptFiles(module).then(function () {
      var buffer = parseInt(params.get('audio-buffer') || '0', 10) || 0;
      var list = params.has('autoplay') ? ['--autoplay', '--seed', params.get('autoplay') || '1'] : [];
      if (all[3]) list.push('--config', '/settings.txt');
      var rc = module.ccall('zoki_start', 'number', ['string', 'number'], [args(list), buffer]);
      if (rc !== 0) throw new Error('the game did not start (status ' + rc + ')');
      show('');
      canvas.focus();
    });
  }).catch(function (e) {
    show('zoki could not start: ' + e.message);
    console.error('zoki: ' + e.message);
    throw e;
  });
  window.zokiReady = started;
})();
