'use strict';
// What the HTTP side of the server takes and gives beyond Parse's own routes: a bound on request
// bodies, and the files of /storage served so that none can act as a page of this origin.

const { FILES_CLASS } = require('./cloud/store-names');
const media = require('./cloud/media');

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

// Mounted before Parse on /parse. Parse's own parser stops any body past MAX_UPLOAD_BODY, also
// one sent without a length; this refuses a declared length past the route's bound without
// keeping a byte of it. The body is read and dropped first, since most clients read no answer
// before they have sent their request.
function bodyLimit(req, res, next) {
  const declared = Number(req.headers['content-length'] || 0);
  const limit = req.path === UPLOAD_FUNCTION ? MAX_UPLOAD_BODY : MAX_BODY;
  if (declared <= limit) return next();
  const answer = () => refuse(res, 413, `the request is larger than ${limit / MiB} MiB`);
  if (declared > MAX_DRAINED) return answer();
  req.on('data', () => {});
  req.on('end', answer);
  return undefined;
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

module.exports = { bodyLimit, storageRoute, noFileRoute, MAX_UPLOAD_BODY };
