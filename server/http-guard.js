'use strict';
// What the HTTP side of the server takes and gives beyond Parse's own routes: a bound on request
// bodies, and the files of /storage served so that none can act as a page of this origin.

const { FILES_CLASS } = require('./cloud/store-names');
const media = require('./cloud/media');
const { excerpt } = require('./cloud/codec');

const MiB = 1024 * 1024;
// An upload travels as base64 in JSON: a 10 MiB file takes a little under 14 MiB. Every other
// request of the program is a document or less (at most 1 MiB of data).
const UPLOAD_FUNCTION = '/functions/gh_storagePut';
const MAX_UPLOAD_BODY = 14 * MiB;
const MAX_BODY = 2 * MiB;

function refuse(res, status, message) {
  res.status(status).set('Connection', 'close').json({ code: 141, error: `invalid-argument: ${message}` });
}

// Beyond this a body is not even read to its end: the connection is cut.
const MAX_DRAINED = 64 * MiB;

// Reads what is left of a refused body and drops it, then answers: most clients read no answer
// before they have sent their request. Past MAX_DRAINED the connection is cut after the answer.
function drainThenAnswer(req, res, alreadyRead, answer) {
  let drained = alreadyRead;
  const once = () => {
    if (!res.headersSent) answer();
  };
  const cut = () => {
    req.pause();
    once();
    res.on('finish', () => req.socket.destroy());
  };
  if (req.complete) return once();
  if (drained > MAX_DRAINED) return cut();
  req.on('data', (chunk) => {
    drained += chunk.length;
    if (drained > MAX_DRAINED) cut();
  });
  req.on('end', once);
  req.resume();
  return undefined;
}

const tooLarge = (res, limit) => () => refuse(res, 413, `the request is larger than ${limit / MiB} MiB`);

// Counts the body's bytes as whoever reads the request (Parse's body parsers) receives them.
// A body without a declared length (chunked) is refused once it passes the bound: its reader is
// taken off the request first, so that no part of it is ever parsed.
function countArrivingBytes(req, res, limit) {
  let received = 0;
  const emit = req.emit;
  req.emit = function countingEmit(event, ...args) {
    if (event === 'data') {
      received += args[0].length;
      if (received > limit) {
        req.emit = emit;
        req.removeAllListeners('data');
        req.removeAllListeners('end');
        drainThenAnswer(req, res, received, tooLarge(res, limit));
        return true;
      }
    }
    return emit.call(this, event, ...args);
  };
}

// Mounted before Parse on /parse. Parse's own parser stops any body past MAX_UPLOAD_BODY; this
// holds every route to its own bound, declared or not, without keeping a byte past it. A
// compressed body would be inflated past any bound the bytes on the wire meet, and the program
// sends none.
function bodyLimit(req, res, next) {
  const encoding = String(req.headers['content-encoding'] || 'identity').trim().toLowerCase();
  if (encoding !== 'identity')
    return drainThenAnswer(req, res, 0, () => refuse(res, 415, 'compressed request bodies are not accepted'));
  const limit = req.path === UPLOAD_FUNCTION ? MAX_UPLOAD_BODY : MAX_BODY;
  const declared = Number(req.headers['content-length'] || 0);
  if (declared > limit) {
    if (declared > MAX_DRAINED) return tooLarge(res, limit)();
    return drainThenAnswer(req, res, 0, tooLarge(res, limit));
  }
  countArrivingBytes(req, res, limit);
  return next();
}

// Parse answers a call of a function it does not know by quoting the whole name; this answers it
// first, quoting a short start. Mounted before Parse on /parse, matched as loosely as Parse's own
// route (any case, a trailing slash).
function onlyOurFunctions(appId) {
  const triggers = require('parse-server/lib/triggers');
  return (req, res, next) => {
    const called = /^\/functions\/([^/]*)\/?$/i.exec(req.path);
    if (!called) return next();
    let name;
    try {
      name = decodeURIComponent(called[1]);
    } catch {
      name = called[1];
    }
    if (typeof triggers.getFunction(name, appId) === 'function') return next();
    return drainThenAnswer(req, res, 0, () =>
      res.status(404).json({ code: 141, error: `not-found: there is no function "${excerpt(name)}"` }));
  };
}

// GET /storage/<path>: the file stored at that path now, typed by its bytes.
function storageRoute(appId) {
  return async (req, res) => {
    try {
      const storagePath = req.params.path.join('/');
      const key = require('./cloud/store').keyOf(storagePath);
      const config = require('parse-server/lib/Config').get(appId);
      const db = config.database.adapter._client;
      const row = await db.oneOrNone('SELECT "file" FROM $1:name WHERE "objectId" = $2', [FILES_CLASS, key]);
      if (!row) return res.status(404).type('text/plain').send('no file at this address');
      const bytes = await config.filesController.getFileData(config, row.file);
      res.set(media.servingHeaders(bytes, req.params.path[req.params.path.length - 1]));
      return res.send(bytes);
    } catch (error) {
      console.error(`storage read failed: ${error.stack || error}`);
      return res.status(503).type('text/plain').send('storage unavailable');
    }
  };
}

// Parse's own file addresses would serve the same files typed by their names; the program only
// uses /storage.
function noFileRoute(_req, res) {
  res.status(404).type('text/plain').send('files are served below /storage');
}

module.exports = { bodyLimit, onlyOurFunctions, storageRoute, noFileRoute, MAX_UPLOAD_BODY };
