// The browser side of the binding (an emscripten JavaScript library): the canvas that draws the
// renderer's command list, the Web Audio context whose script node pulls the mixer, the local
// storage that holds the saved progress, web requests over fetch, the console for log lines, and
// new tabs for links.
// The C++ side declares each zoki_* function extern "C"; nothing else in the game knows the page.

mergeInto(LibraryManager.library, {
  $ZokiCanvas__deps: ['malloc', 'free'],
  $ZokiCanvas: {
    sprites: [],      // by number: the page's sprite entry (file, units, decoded picture)
    texts: [],        // by number: the label's text, split into lines
    letterings: [],   // by number: a label's picture in the pixel font, white on clear
    tints: null,      // "number:r,g,b" -> a tinted copy of the picture (a Map, made at first use)
    tintedLetterings: null,  // the same for letterings
    lineRatio: 0,     // font size per pixel of line height
    measurer: null,   // a context for measuring the page's face
    // The opcodes of canvas_renderer.hpp (DrawOp).
    CLEAR: 1, FILL: 2, OUTLINE: 3, PICTURE: 4, LABEL: 5, LETTERING: 6,

    rgba: function (r, g, b, a) { return 'rgba(' + r + ',' + g + ',' + b + ',' + (a / 255) + ')'; },

    // A data: address's bytes into the heap: *ptr (malloc'd) and *size; false when out of memory.
    urlBytes: function (url, ptr, size) {
      var text = atob(url.substring(url.indexOf(',') + 1));
      var p = _malloc(text.length || 1);
      if (!p) return false;
      for (var k = 0; k < text.length; k++) HEAPU8[p + k] = text.charCodeAt(k);
      HEAP32[ptr >> 2] = p;
      HEAP32[size >> 2] = text.length;
      return true;
    },

    tinted: function (id, s, r, g, b) {
      var key = id + ':' + r + ',' + g + ',' + b;
      if (!ZokiCanvas.tints) ZokiCanvas.tints = new Map();
      var c = ZokiCanvas.tints.get(key);
      if (c) return c;
      if (ZokiCanvas.tints.size > 64) ZokiCanvas.tints.clear();
      c = document.createElement('canvas');
      c.width = s.image.width;
      c.height = s.image.height;
      var t = c.getContext('2d');
      // Multiplied by the colour, then cut back to the picture's own alpha.
      t.drawImage(s.image, 0, 0);
      t.globalCompositeOperation = 'multiply';
      t.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
      t.fillRect(0, 0, c.width, c.height);
      t.globalCompositeOperation = 'destination-in';
      t.drawImage(s.image, 0, 0);
      ZokiCanvas.tints.set(key, c);
      return c;
    },

    // A lettering (white on clear) in a colour: the colour where the lettering is.
    tintedLettering: function (id, l, r, g, b) {
      var key = id + ':' + r + ',' + g + ',' + b;
      if (!ZokiCanvas.tintedLetterings) ZokiCanvas.tintedLetterings = new Map();
      var c = ZokiCanvas.tintedLetterings.get(key);
      if (c) return c;
      if (ZokiCanvas.tintedLetterings.size > 512) ZokiCanvas.tintedLetterings.clear();
      c = document.createElement('canvas');
      c.width = l.width;
      c.height = l.height;
      var t = c.getContext('2d');
      t.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
      t.fillRect(0, 0, c.width, c.height);
      t.globalCompositeOperation = 'destination-in';
      t.drawImage(l, 0, 0);
      ZokiCanvas.tintedLetterings.set(key, c);
      return c;
    },

    lettering: function (ctx, c, i) {
      var l = ZokiCanvas.letterings[c[i]];
      if (!l) return;
      var r = c[i + 3], g = c[i + 4], b = c[i + 5], a = c[i + 6], angle = c[i + 7];
      var img = r === 255 && g === 255 && b === 255 ? l : ZokiCanvas.tintedLettering(c[i], l, r, g, b);
      ctx.globalAlpha = a / 255;
      if (angle === 0) {
        ctx.drawImage(img, c[i + 1], c[i + 2]);
      } else {
        // Turned about the centre of its box.
        var px = c[i + 8], py = c[i + 9];
        ctx.save();
        ctx.translate(px, py);
        ctx.rotate(angle * Math.PI / 180);
        ctx.translate(-px, -py);
        ctx.drawImage(img, c[i + 1], c[i + 2]);
        ctx.restore();
      }
      ctx.globalAlpha = 1;
    },

    fontFor: function (ctx, linePx) {
      if (!ZokiCanvas.lineRatio) {
        // The game sizes text by the height of a line: measure the face once.
        ctx.font = '100px sans-serif';
        var m = ctx.measureText('Hg');
        var h = (m.fontBoundingBoxAscent || 80) + (m.fontBoundingBoxDescent || 20);
        ZokiCanvas.lineRatio = 100 / h;
      }
      return Math.max(1, Math.round(linePx * ZokiCanvas.lineRatio)) + 'px sans-serif';
    },

    label: function (ctx, c, i) {
      var lines = ZokiCanvas.texts[c[i]] || [''];
      var x = c[i + 1], y = c[i + 2], w = c[i + 3], h = c[i + 4], linePx = c[i + 5], align = c[i + 6];
      var angle = c[i + 11];
      ctx.font = ZokiCanvas.fontFor(ctx, linePx);
      var widest = 0;
      for (var k = 0; k < lines.length; k++) widest = Math.max(widest, ctx.measureText(lines[k]).width);
      var height = linePx * lines.length;
      // The block of lines sits in its box as the desktop's label texture does.
      var left = align === 0 ? x : align === 2 ? x + w - widest : x + w / 2 - widest / 2;
      var top = y + h / 2 - height / 2;
      ctx.save();
      if (angle !== 0) {
        ctx.translate(x + w / 2, y + h / 2);
        ctx.rotate(angle * Math.PI / 180);
        ctx.translate(-(x + w / 2), -(y + h / 2));
      }
      ctx.fillStyle = ZokiCanvas.rgba(c[i + 7], c[i + 8], c[i + 9], c[i + 10]);
      ctx.textBaseline = 'middle';
      ctx.textAlign = align === 0 ? 'left' : align === 2 ? 'right' : 'center';
      var ax = align === 0 ? left : align === 2 ? left + widest : left + widest / 2;
      for (var k = 0; k < lines.length; k++) ctx.fillText(lines[k], Math.round(ax), Math.round(top + linePx * (k + 0.5)));
      ctx.restore();
    },

    picture: function (ctx, c, i) {
      var s = ZokiCanvas.sprites[c[i]];
      var x = c[i + 1], y = c[i + 2], w = c[i + 3], h = c[i + 4];
      var r = c[i + 9], g = c[i + 10], b = c[i + 11], a = c[i + 12];
      if (!s || !s.image) {
        // Not decoded (a broken file): a grey box where it goes.
        ctx.fillStyle = ZokiCanvas.rgba(96, 96, 104, a * 7 / 8);
        ctx.fillRect(x, y, w, h);
        return;
      }
      var img = r === 255 && g === 255 && b === 255 ? s.image : ZokiCanvas.tinted(c[i], s, r, g, b);
      var sx = c[i + 5], sy = c[i + 6], sw = c[i + 7], sh = c[i + 8];
      if (sw <= 0 || sh <= 0) return;
      var angle = c[i + 13], px = c[i + 14], py = c[i + 15], flipX = c[i + 16], flipY = c[i + 17];
      // Shrunk smoothly; enlarged (or drawn at its own size) pixel for pixel, as the desktop
      // brings its pictures to size.
      ctx.imageSmoothingEnabled = c[i + 18] === 1;
      ctx.globalAlpha = a / 255;
      if (angle === 0 && !flipX && !flipY) {
        ctx.drawImage(img, sx, sy, sw, sh, x, y, w, h);
      } else {
        // Turned about the pivot; flipped within its own rectangle.
        ctx.save();
        ctx.translate(x + px, y + py);
        ctx.rotate(angle * Math.PI / 180);
        ctx.translate(-px, -py);
        if (flipX || flipY) {
          ctx.translate(w / 2, h / 2);
          ctx.scale(flipX ? -1 : 1, flipY ? -1 : 1);
          ctx.translate(-w / 2, -h / 2);
        }
        ctx.drawImage(img, sx, sy, sw, sh, 0, 0, w, h);
        ctx.restore();
      }
      ctx.globalAlpha = 1;
    },

    // Runs the command list `c` (a Float32Array) on a 2D context.
    draw: function (ctx, c) {
      var Z = ZokiCanvas;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.globalAlpha = 1;
      ctx.imageSmoothingEnabled = true;
      ctx.imageSmoothingQuality = 'low';  // bilinear, as the desktop shrinks its pictures
      for (var i = 0; i < c.length;) {
        var op = c[i++];
        if (op === Z.CLEAR) {
          ctx.fillStyle = 'rgb(' + c[i] + ',' + c[i + 1] + ',' + c[i + 2] + ')';
          ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
          i += 3;
        } else if (op === Z.FILL) {
          ctx.fillStyle = Z.rgba(c[i + 4], c[i + 5], c[i + 6], c[i + 7]);
          ctx.fillRect(c[i], c[i + 1], c[i + 2], c[i + 3]);
          i += 8;
        } else if (op === Z.OUTLINE) {
          ctx.strokeStyle = Z.rgba(c[i + 4], c[i + 5], c[i + 6], c[i + 7]);
          ctx.lineWidth = 1;
          ctx.strokeRect(c[i] + 0.5, c[i + 1] + 0.5, c[i + 2] - 1, c[i + 3] - 1);
          i += 8;
        } else if (op === Z.PICTURE) {
          Z.picture(ctx, c, i);
          i += 19;
        } else if (op === Z.LABEL) {
          Z.label(ctx, c, i);
          i += 12;
        } else if (op === Z.LETTERING) {
          Z.lettering(ctx, c, i);
          i += 10;
        } else {
          return;  // a list this script does not understand: stop rather than draw garbage
        }
      }
    },
    context: null,
  },

  zoki_sprite_define__deps: ['$ZokiCanvas'],
  zoki_sprite_define: function (id, name) {
    var sprites = Module['zokiSprites'];
    ZokiCanvas.sprites[id] = sprites ? sprites.get(UTF8ToString(name)) || null : null;
  },

  zoki_sprite_units__deps: ['$ZokiCanvas'],
  zoki_sprite_units: function (id, w, h, pixelsW, pixelsH) {
    var s = ZokiCanvas.sprites[id];
    if (!s) return 0;
    HEAPF32[w >> 2] = s.widthUnits;
    HEAPF32[h >> 2] = s.heightUnits;
    HEAP32[pixelsW >> 2] = s.image ? s.image.width : 0;
    HEAP32[pixelsH >> 2] = s.image ? s.image.height : 0;
    return 1;
  },

  // The pixel font's atlas, decoded by the page.
  zoki_font_atlas: function (width, height) {
    var atlas = Module['zokiFontAtlas'];
    if (!atlas) return 0;
    HEAP32[width >> 2] = atlas.width;
    HEAP32[height >> 2] = atlas.height;
    return 1;
  },

  // How far a character moves the pen in the page's own face, for a line `linePx` high.
  zoki_text_advance__deps: ['$ZokiCanvas'],
  zoki_text_advance: function (code, linePx) {
    if (typeof document === 'undefined') return 0;
    if (!ZokiCanvas.measurer) ZokiCanvas.measurer = document.createElement('canvas').getContext('2d');
    var ctx = ZokiCanvas.measurer;
    ctx.font = ZokiCanvas.fontFor(ctx, linePx);
    return ctx.measureText(String.fromCodePoint(code)).width;
  },

  // A label's picture in the pixel font, laid out by the renderer: glyphs of the atlas drawn
  // pixel for pixel, and characters the font lacks from the page's face in their cells.
  zoki_lettering_define__deps: ['$ZokiCanvas'],
  zoki_lettering_define: function (id, w, h, scale, cell, parts, count) {
    if (typeof document === 'undefined') return;
    var c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    var t = c.getContext('2d');
    t.imageSmoothingEnabled = false;
    t.fillStyle = '#fff';
    t.textBaseline = 'middle';
    t.textAlign = 'left';
    var atlas = Module['zokiFontAtlas'];
    for (var k = 0, p = parts >> 2; k < count; k++, p += 7) {
      var dx = HEAP32[p + 5], dy = HEAP32[p + 6];
      if (HEAP32[p] === 0) {
        var gw = HEAP32[p + 3], gh = HEAP32[p + 4];
        if (atlas) t.drawImage(atlas, HEAP32[p + 1], HEAP32[p + 2], gw, gh, dx, dy, gw * scale, gh * scale);
      } else {
        t.font = ZokiCanvas.fontFor(t, cell);
        t.fillText(String.fromCodePoint(HEAP32[p + 1]), dx, dy + cell / 2);
      }
    }
    ZokiCanvas.letterings[id] = c;
  },

  zoki_lettering_forget__deps: ['$ZokiCanvas'],
  zoki_lettering_forget: function (id) {
    delete ZokiCanvas.letterings[id];
    if (ZokiCanvas.tintedLetterings) {
      var prefix = id + ':';
      ZokiCanvas.tintedLetterings.forEach(function (v, key) {
        if (key.indexOf(prefix) === 0) ZokiCanvas.tintedLetterings.delete(key);
      });
    }
  },

  zoki_text_define__deps: ['$ZokiCanvas'],
  zoki_text_define: function (id, text) {
    ZokiCanvas.texts[id] = UTF8ToString(text).split('\n');
  },

  zoki_canvas_draw__deps: ['$ZokiCanvas'],
  zoki_canvas_draw: function (cmds, count) {
    if (!ZokiCanvas.context) {
      var canvas = Module['canvas'];
      if (!canvas) return;
      ZokiCanvas.context = canvas.getContext('2d', {alpha: false});
    }
    ZokiCanvas.draw(ZokiCanvas.context, HEAPF32.subarray(cmds >> 2, (cmds >> 2) + count));
  },

  // The headless driver's `shot FILE.png`: the page keeps the picture under its name.
  zoki_canvas_shot__deps: ['$ZokiCanvas'],
  zoki_canvas_shot: function (path, width, height, cmds, count) {
    if (typeof document === 'undefined') return 0;
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    ZokiCanvas.draw(canvas.getContext('2d', {alpha: false}), HEAPF32.subarray(cmds >> 2, (cmds >> 2) + count));
    Module['zokiShots'] = Module['zokiShots'] || {};
    Module['zokiShots'][UTF8ToString(path)] = canvas.toDataURL('image/png');
    return 1;
  },

  // The pixels of the page's canvas (cmds 0), or of the list drawn on a scratch canvas of w × h:
  // 1, with *width, *height and *rgba (malloc'd, 4 bytes a pixel); 0 without a canvas.
  zoki_canvas_pixels__deps: ['$ZokiCanvas', 'malloc'],
  zoki_canvas_pixels: function (cmds, count, w, h, width, height, rgba) {
    if (typeof document === 'undefined') return 0;
    var canvas, ctx;
    if (cmds) {
      canvas = document.createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      ctx = canvas.getContext('2d', {alpha: false});
      ZokiCanvas.draw(ctx, HEAPF32.subarray(cmds >> 2, (cmds >> 2) + count));
    } else {
      canvas = Module['canvas'];
      if (!canvas || !canvas.width || !canvas.height) return 0;
      ctx = ZokiCanvas.context || (ZokiCanvas.context = canvas.getContext('2d', {alpha: false}));
    }
    var data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    var p = _malloc(data.length);
    if (!p) return 0;
    HEAPU8.set(data, p);
    HEAP32[width >> 2] = canvas.width;
    HEAP32[height >> 2] = canvas.height;
    HEAP32[rgba >> 2] = p;
    return 1;
  },

  // The browser's own JPEG encoder on those pixels at `quality` (0..1): 1, with *bytes (malloc'd)
  // and *size; 0 when it cannot write a JPEG (a browser without one answers a PNG instead).
  zoki_canvas_jpeg__deps: ['$ZokiCanvas'],
  zoki_canvas_jpeg: function (rgba, w, h, quality, bytes, size) {
    if (typeof document === 'undefined') return 0;
    var canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + w * h * 4).buffer), w, h), 0, 0);
    var url = canvas.toDataURL('image/jpeg', quality);
    if (url.indexOf('data:image/jpeg;base64,') !== 0) return 0;
    return ZokiCanvas.urlBytes(url, bytes, size);
  },

  // The game kept a file in the data folder (a run's replay): the page writes the folder back to
  // its IndexedDB.
  zoki_files_changed: function () {
    if (Module['zokiFilesChanged']) Module['zokiFilesChanged']();
  },

  // A cue the game played, and the page time of the frame that played it: the page keeps the
  // last few hundred (Module.zokiCues, [cue, ms]) for its tests to measure the sound's latency
  // against what the browser renders.
  zoki_cue_played: function (cue, ms) {
    var cues = Module['zokiCues'] = Module['zokiCues'] || [];
    cues.push([cue, ms]);
    if (cues.length > 512) cues.splice(0, cues.length - 512);
  },

  $ZokiAudio: {
    contexts: [null],
    // The worklet that plays the mixer's chunks back to back, says which mixer frame it plays at
    // which context frame, and asks for more when it holds less than `low` frames (each chunk
    // says how low that is, so the queue can grow); a chunk that
    // comes late delays the ones after it, none is lost. `starved`: frames played as silence for
    // want of a chunk; `dryAt`: the context frames where such silences began.
    worklet: "registerProcessor('zoki-output', class extends AudioWorkletProcessor {" +
      "constructor(options) { super(); this.q = []; this.at = 0; this.held = 0; this.asked = false;" +
      "  this.low = options.processorOptions.low; this.playing = false; this.starved = 0; this.dry = false; this.dryAt = [];" +
      "  this.received = 0;" +
      "  this.port.onmessage = (e) => { this.q.push(e.data); this.held += e.data.left.length; this.low = e.data.low;" +
      "    this.received += e.data.left.length;" +
      "    this.asked = false; }; }" +
      "process(inputs, outputs) { const out = outputs[0]; const L = out[0], R = out[1] || out[0];" +
      "  for (let i = 0; i < L.length;) { const c = this.q[0];" +
      "    if (!c) { L.fill(0, i); R.fill(0, i);" +
      "      if (this.playing) { if (!this.dry) this.dryAt.push(currentFrame + i); this.dry = true; this.starved += L.length - i; }" +
      "      break; }" +
      "    this.dry = false;" +
      "    if (this.at === 0) { this.playing = true;" +
      "      this.port.postMessage({mixer: c.frame, context: currentFrame + i, starved: this.starved, dryAt: this.dryAt," +
      "        held: this.held, received: this.received});" +
      "      this.dryAt = []; }" +
      "    const k = Math.min(L.length - i, c.left.length - this.at);" +
      "    L.set(c.left.subarray(this.at, this.at + k), i); R.set(c.right.subarray(this.at, this.at + k), i);" +
      "    i += k; this.at += k; this.held -= k; if (this.at >= c.left.length) { this.q.shift(); this.at = 0; } }" +
      "  if (this.playing && !this.asked && this.held < this.low) {" +
      "    this.asked = true; this.port.postMessage({want: true, held: this.held, received: this.received," +
      "      starved: this.starved, dryAt: this.dryAt});" +
      "    this.dryAt = []; }" +
      "  return true; } });",
    // The context time heard at page time `ms`, or -1 while the context does not run.
    heardTime: function (entry, ms) {
      var ctx = entry.ctx;
      if (ctx.state !== 'running') return -1;
      if (ctx.getOutputTimestamp) {
        var ts = ctx.getOutputTimestamp();
        if (ts.performanceTime > 0) return ts.contextTime + (ms - ts.performanceTime) / 1000;
      }
      return ctx.currentTime - ((ctx.outputLatency || 0) + (ctx.baseLatency || 0)) + (ms - performance.now()) / 1000;
    },
  },

  // Opens the output: an audio worklet fed with chunks where the page may have one (a secure
  // context: https or this machine), else a script node that pulls the mixer. 0 without Web Audio.
  zoki_audio_open__deps: ['$ZokiAudio'],
  zoki_audio_open: function (device, rate, frames) {
    var AC = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!AC) return 0;
    var ctx;
    try {
      ctx = new AC({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
      return 0;
    }
    if (ctx.sampleRate !== rate) {
      ctx.close();
      return 0;
    }
    // mixer/context: a mixer frame and the context frame it is played at (-1: not yet known).
    // starved: frames the worklet played as silence for want of a chunk; held, received: what it
    // held and had received at its last word; pushed: the frames handed to it so far.
    var entry = {ctx: ctx, node: null, worklet: false, ready: false, mixer: -1, context: -1, rate: rate, starved: 0, dryAt: [],
      held: 0, received: 0, pushed: 0};
    var handle = ZokiAudio.contexts.push(entry) - 1;
    Module['zokiAudio'] = entry;
    if (ctx.audioWorklet && typeof AudioWorkletNode !== 'undefined' && !Module['zokiScriptNode']) {
      entry.worklet = true;
      var url = URL.createObjectURL(new Blob([ZokiAudio.worklet], {type: 'text/javascript'}));
      ctx.audioWorklet.addModule(url).then(function () {
        entry.node = new AudioWorkletNode(ctx, 'zoki-output', {numberOfInputs: 0, numberOfOutputs: 1,
          outputChannelCount: [2], processorOptions: {low: 0}});
        entry.node.port.onmessage = function (e) {
          entry.starved = e.data.starved;
          // Where the stream ran dry (context frames), and where the latency moved the cues
          // (zoki_audio_moved): the page's tests leave those bars out.
          for (var k = 0; k < e.data.dryAt.length && entry.dryAt.length < 1000; k++) entry.dryAt.push(e.data.dryAt[k]);
          entry.held = e.data.held;
          entry.received = e.data.received;
          if (e.data.want) {
            _zoki_audio_feed(device, e.data.starved);
          } else {
            entry.mixer = e.data.mixer;
            entry.context = e.data.context;
          }
        };
        entry.node.connect(ctx.destination);
        entry.ready = true;
      }, function (e) {
        console.warn('zoki: sound: the audio worklet did not load (' + e + '); playing silently');
      });
      return handle;
    }
    if (!ctx.createScriptProcessor) {
      ctx.close();
      return 0;
    }
    entry.node = ctx.createScriptProcessor(frames, 0, 2);
    entry.node.onaudioprocess = function (e) {
      var out = e.outputBuffer;
      var n = out.length;
      // The buffers play back to back from the first one's playback time on (later playback
      // times wander and repeat).
      if (entry.mixer < 0) {
        entry.mixer = _zoki_audio_position(device);
        entry.context = Math.round(e.playbackTime * rate);
      }
      var p = _zoki_audio_render(device, n) >> 2;
      var left = out.getChannelData(0), right = out.getChannelData(1);
      for (var k = 0; k < n; k++) {
        left[k] = HEAPF32[p + 2 * k];
        right[k] = HEAPF32[p + 2 * k + 1];
      }
    };
    entry.node.connect(ctx.destination);
    entry.ready = true;
    return handle;
  },

  // 1: the page pulls (script node), 2: the device pushes chunks (worklet), 0: not ready yet.
  zoki_audio_mode__deps: ['$ZokiAudio'],
  zoki_audio_mode: function (handle) {
    var entry = ZokiAudio.contexts[handle];
    if (!entry || !entry.ready || entry.ctx.state !== 'running') return 0;
    return entry.worklet ? 2 : 1;
  },

  // Hands `frames` stereo frames, mixer frames from `first` on, to the worklet, which asks for
  // more when it holds fewer than `low`.
  zoki_audio_push__deps: ['$ZokiAudio'],
  zoki_audio_push: function (handle, ptr, frames, first, low) {
    var entry = ZokiAudio.contexts[handle];
    if (!entry || !entry.node) return;
    var left = new Float32Array(frames), right = new Float32Array(frames), p = ptr >> 2;
    for (var k = 0; k < frames; k++) {
      left[k] = HEAPF32[p + 2 * k];
      right[k] = HEAPF32[p + 2 * k + 1];
    }
    entry.pushed += frames;
    entry.node.port.postMessage({frame: first, left: left, right: right, low: low}, [left.buffer, right.buffer]);
  },

  // Notes the context frame at which mixer frame `frame` plays, where the cues moved (the page's
  // tests leave that bar out, as they do where the stream ran dry).
  zoki_audio_moved__deps: ['$ZokiAudio'],
  zoki_audio_moved: function (handle, frame) {
    var entry = ZokiAudio.contexts[handle];
    if (entry && entry.mixer >= 0 && entry.dryAt.length < 1000) entry.dryAt.push(entry.context + (frame - entry.mixer));
  },

  // At most what the worklet holds now: what it held at its last word and all handed to it since.
  zoki_audio_held__deps: ['$ZokiAudio'],
  zoki_audio_held: function (handle) {
    var entry = ZokiAudio.contexts[handle];
    if (!entry) return 0;
    return entry.held + entry.pushed - entry.received;
  },

  // The mixer frame heard at page time `ms`; -1 while unknown.
  zoki_audio_heard_frame__deps: ['$ZokiAudio'],
  zoki_audio_heard_frame: function (handle, ms) {
    var entry = ZokiAudio.contexts[handle];
    if (!entry || entry.mixer < 0) return -1;
    var heard = ZokiAudio.heardTime(entry, ms);
    if (heard < 0) return -1;
    return entry.mixer + heard * entry.rate - entry.context;
  },

  // The page time (ms) at which mixer frame `frame` is heard; -1 while unknown.
  zoki_audio_heard_ms__deps: ['$ZokiAudio'],
  zoki_audio_heard_ms: function (handle, frame) {
    var entry = ZokiAudio.contexts[handle];
    if (!entry || entry.mixer < 0) return -1;
    var now = performance.now();
    var heardNow = ZokiAudio.heardTime(entry, now);
    if (heardNow < 0) return -1;
    return now + ((entry.context + (frame - entry.mixer)) / entry.rate - heardNow) * 1000;
  },

  zoki_audio_close__deps: ['$ZokiAudio'],
  zoki_audio_close: function (handle) {
    var entry = ZokiAudio.contexts[handle];
    if (!entry) return;
    if (entry.node) {
      if (!entry.worklet) entry.node.onaudioprocess = null;
      entry.node.disconnect();
    }
    entry.ctx.close();
    ZokiAudio.contexts[handle] = null;
  },

  $ZokiStorage: {
    // The page's local storage, or an exception saying why it cannot be used.
    store: function () {
      var store = globalThis.localStorage;
      if (!store) throw new Error('this page has no local storage');
      return store;
    },
    why: function (e, buf, cap) { stringToUTF8(String(e && e.message ? e.message : e), buf, cap); },
  },

  // Texts are kept one character a byte, as the file holds them.
  zoki_storage_read__deps: ['$ZokiStorage', 'malloc'],
  zoki_storage_read: function (key, limit, text, size, why, cap) {
    var v;
    try {
      v = ZokiStorage.store().getItem(UTF8ToString(key));
    } catch (e) {
      ZokiStorage.why(e, why, cap);
      return -1;
    }
    if (v === null) return 0;
    if (v.length > limit) return -2;
    var p = _malloc(v.length + 1);
    for (var k = 0; k < v.length; k++) HEAPU8[p + k] = v.charCodeAt(k) & 255;
    HEAP32[text >> 2] = p;
    HEAP32[size >> 2] = v.length;
    return 1;
  },

  zoki_storage_write__deps: ['$ZokiStorage'],
  zoki_storage_write: function (key, data, size, why, cap) {
    try {
      var s = '';
      for (var k = 0; k < size; k += 8192) {
        s += String.fromCharCode.apply(null, HEAPU8.subarray(data + k, data + Math.min(size, k + 8192)));
      }
      ZokiStorage.store().setItem(UTF8ToString(key), s);
      return 1;
    } catch (e) {
      ZokiStorage.why(e, why, cap);
      return 0;
    }
  },

  zoki_storage_has__deps: ['$ZokiStorage'],
  zoki_storage_has: function (key) {
    try {
      return ZokiStorage.store().getItem(UTF8ToString(key)) === null ? 0 : 1;
    } catch (e) {
      return 0;
    }
  },

  // Copies the text to `to`, then removes it from `from`: a failure on the way leaves it where it was.
  zoki_storage_move__deps: ['$ZokiStorage'],
  zoki_storage_move: function (from, to, why, cap) {
    try {
      var store = ZokiStorage.store(), f = UTF8ToString(from);
      var v = store.getItem(f);
      if (v === null) throw new Error('there is nothing to keep');
      store.setItem(UTF8ToString(to), v);
      store.removeItem(f);
      return 1;
    } catch (e) {
      ZokiStorage.why(e, why, cap);
      return 0;
    }
  },

  $ZokiFetch: {
    clients: [null],  // by number: the C++ client, or null once it is gone
    // Hands the answer to the client, if it is still there; strings and bytes go in through the heap.
    answer: function (client, id, status, headers, bytes, error, detail) {
      var c = ZokiFetch.clients[client];
      if (!c) return;
      var body = 0;
      if (bytes && bytes.length) {
        body = _malloc(bytes.length);
        HEAPU8.set(bytes, body);
      }
      Module['ccall']('zoki_fetch_answer', null, ['number', 'number', 'number', 'string', 'number', 'number', 'string', 'string'],
        [c, id, status, headers, body, bytes ? bytes.length : 0, error, detail]);
      if (body) _free(body);
    },
  },

  zoki_fetch_client__deps: ['$ZokiFetch'],
  zoki_fetch_client: function (client) { return ZokiFetch.clients.push(client) - 1; },

  zoki_fetch_forget__deps: ['$ZokiFetch'],
  zoki_fetch_forget: function (client) { ZokiFetch.clients[client] = null; },

  // One request over fetch: no cookies, no redirects followed, at most `timeoutMs` in all and
  // `maxBytes` of answer.
  zoki_fetch_send__deps: ['$ZokiFetch', 'malloc', 'free'],
  zoki_fetch_send: function (client, id, method, url, headers, body, size, timeoutMs, maxBytes) {
    var init = {method: UTF8ToString(method), headers: [], redirect: 'manual', credentials: 'omit', cache: 'no-store'};
    UTF8ToString(headers).split('\n').forEach(function (line) {
      var at = line.indexOf(': ');
      if (at > 0) init.headers.push([line.substring(0, at), line.substring(at + 2)]);
    });
    if (size > 0) init.body = HEAPU8.slice(body, body + size);
    var address = UTF8ToString(url);
    var abort = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var timedOut = false;
    var timer = setTimeout(function () {
      timedOut = true;
      if (abort) abort.abort();
    }, timeoutMs);
    if (abort) init.signal = abort.signal;
    var fail = function (error, detail) {
      clearTimeout(timer);
      ZokiFetch.answer(client, id, 0, '', null, error, detail);
    };
    var request;
    try {
      request = fetch(address, init);
    } catch (e) {
      fail('the request could not be sent', String(e));
      return;
    }
    request.then(function (r) {
      if (r.type === 'opaqueredirect') return fail('the server answered with a redirect', address);
      var length = parseInt(r.headers.get('content-length') || '0', 10);
      if (length > maxBytes) {
        if (abort) abort.abort();
        return fail('the answer was too large', length + ' bytes from ' + address);
      }
      var lines = [];
      r.headers.forEach(function (value, name) { lines.push(name + ': ' + value); });
      return r.arrayBuffer().then(function (b) {
        if (b.byteLength > maxBytes) return fail('the answer was too large', b.byteLength + ' bytes from ' + address);
        clearTimeout(timer);
        ZokiFetch.answer(client, id, r.status, lines.join('\n'), new Uint8Array(b), '', '');
      });
    }).catch(function (e) {
      fail(timedOut ? 'the server took too long to answer' : 'cannot reach the server', String(e) + ' (' + address + ')');
    });
  },

  zoki_log: function (level, line) {
    var text = UTF8ToString(line);
    if (level === 2) console.error(text); else if (level === 1) console.warn(text); else console.log(text);
  },

  // An answer of the game's web client to a request the page sent through it (zoki_web_request).
  zoki_web_answered: function (id, status, body, error) {
    var done = Module['zokiWebAnswered'];
    if (done) done(id, status, UTF8ToString(body), UTF8ToString(error));
  },

  // A new tab opens only soon after a tap or a key (the browser's rule for pop-ups); an address
  // that comes later (after a slow upload) is offered on the page as a link to tap instead.
  zoki_open_url: function (url) {
    var address = UTF8ToString(url);
    (Module['zokiOpened'] = Module['zokiOpened'] || []).push(address);
    if (typeof window === 'undefined') return;
    var activation = navigator.userActivation;
    if (activation && !activation.isActive && Module['zokiOfferLink']) Module['zokiOfferLink'](address);
    else window.open(address, '_blank', 'noopener,noreferrer');
  },

  // The page's own address's origin ("https://zoki.example"), malloc'd; 0 outside a page.
  zoki_page_origin__deps: ['malloc'],
  zoki_page_origin: function () {
    if (typeof location === 'undefined' || !location.origin) return 0;
    var n = lengthBytesUTF8(location.origin) + 1;
    var p = _malloc(n);
    if (p) stringToUTF8(location.origin, p, n);
    return p;
  },

  // Where the frame drew text fields, in CSS pixels of the canvas (x, y, width, height, focused,
  // password for each): the page's text entry goes where the focused one is.
  zoki_text_fields: function (spots, count) {
    var fields = [];
    for (var k = 0; k < count; k++) {
      var p = (spots >> 2) + 6 * k;
      fields.push({x: HEAPF32[p], y: HEAPF32[p + 1], width: HEAPF32[p + 2], height: HEAPF32[p + 3],
        focused: HEAPF32[p + 4] === 1, password: HEAPF32[p + 5] === 1});
    }
    if (Module['zokiTextFields']) Module['zokiTextFields'](fields);
  },

  // 1 while the page's text entry has the keyboard: its own events then carry what is typed.
  zoki_text_entry_focused: function () {
    return Module['zokiTextEntryFocused'] && Module['zokiTextEntryFocused']() ? 1 : 0;
  },
});
