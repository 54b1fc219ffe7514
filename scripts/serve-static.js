#!/usr/bin/env node
// A small static file server for the browser build, until the page and the API share the game
// server's origin: GET and HEAD of the files under one folder, gzip when the browser takes it,
// nothing outside the folder, no hidden files (the build trees sit in build-web/.build), no
// folder listings.
//
//   node scripts/serve-static.js DIR [--host 127.0.0.1] [--port 8080]
//
// Prints "serving DIR on http://HOST:PORT/" once it listens (port 0 picks a free one).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.png': 'image/png', '.tsv': 'text/tab-separated-values; charset=utf-8', '.acb': 'application/octet-stream',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.svg': 'image/svg+xml',
};

function serve(root, host, port, onListening) {
  root = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, {Allow: 'GET, HEAD'});
      return res.end();
    }
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400);
      return res.end();
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const parts = rel.split('/').filter((p) => p !== '');
    if (parts.some((p) => p.startsWith('.') || p.includes('\\') || p.includes('\0'))) {
      res.writeHead(404);
      return res.end();
    }
    const file = path.join(root, ...parts);
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        return res.end('not found\n');
      }
      const headers = {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'X-Content-Type-Options': 'nosniff',
      };
      const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '') && !file.endsWith('.png');
      if (gzip) {
        headers['Content-Encoding'] = 'gzip';
        headers['Vary'] = 'Accept-Encoding';
      } else {
        headers['Content-Length'] = st.size;
      }
      res.writeHead(200, headers);
      if (req.method === 'HEAD') return res.end();
      const stream = fs.createReadStream(file);
      (gzip ? stream.pipe(zlib.createGzip({level: 9})) : stream).pipe(res);
    });
  });
  server.listen(port, host, () => onListening(server));
  return server;
}

module.exports = {serve};

if (require.main === module) {
  const argv = process.argv.slice(2);
  let dir = null;
  let host = '127.0.0.1';
  let port = 8080;
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--host') host = argv[++i];
    else if (argv[i] === '--port') port = Number(argv[++i]);
    else if (!dir) dir = argv[i];
    else {
      console.error('usage: serve-static.js DIR [--host ADDR] [--port N]');
      process.exit(2);
    }
  }
  if (!dir || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: serve-static.js DIR [--host ADDR] [--port N]');
    process.exit(2);
  }
  serve(dir, host, port, (server) => {
    console.log(`serving ${dir} on http://${host}:${server.address().port}/`);
  });
}
