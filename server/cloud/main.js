'use strict';
// Cloud Code: every document, file and account operation of the program, with the access rules
// enforced here. Clients never write classes directly (class-level permissions allow only the
// master key); they call these functions, and read live changes through LiveQuery.

const Auth = require('parse-server/lib/Auth');
const rest = require('parse-server/lib/rest');
const codec = require('./codec');
const rules = require('./rules');
const store = require('./store');
const { RETIRED_UIDS_CLASS: RETIRED_UIDS } = require('./store-names');
const clock = require('./clock');
const media = require('./media');

const { CloudError, invalid, excerpt, isFieldValue, isInt, intOf, makeInt, checkValue, sameValue } = codec;
const RECENT_LOGIN_MS = 5 * 60 * 1000;
const ID_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
// The largest file the program uploads is a chat attachment of 10 MiB; no document it writes comes
// near 1 MiB. Both bounds are the embedded back end's too.
const MAX_FILE_BYTES = 10 * 1024 * 1024;
const MAX_DOCUMENT_BYTES = 1024 * 1024;
const MAX_QUERY_LIMIT = 2147483647;

// Every function answers with its own errors; any other failure (the database, the file store)
// is logged here and reaches the caller without its inner details.
function define(name, handler) {
  Parse.Cloud.define(name, async (req) => {
    try {
      return await handler(req);
    } catch (error) {
      if (error instanceof CloudError || error instanceof Parse.Error) throw error;
      console.error(`${name} failed: ${error.stack || error}`);
      throw new CloudError('unavailable', 'the server could not complete the request; try again later');
    }
  });
}

function callerOf(req) {
  return req.user ? req.user.id : null;
}

function generatedId() {
  const bytes = require('crypto').randomBytes(20);
  let id = '';
  for (const b of bytes) id += ID_ALPHABET[b % ID_ALPHABET.length];
  return id;
}

function requireClass(segments) {
  return rules.COLLECTIONS.includes(segments[0]) ? segments[0] : null;
}

// The uid whose private tree a document lies in (users/<uid>/...), for the row's ACL.
function ownerOf(segments) {
  return segments[0] === rules.USERS && segments.length > 2 ? segments[1] : null;
}

function numeric(v) {
  return typeof v === 'number' || isInt(v);
}

function incremented(current, step, field) {
  if (!numeric(current)) return step;
  if (isInt(current) && isInt(step)) {
    const sum = intOf(current) + intOf(step);
    if (sum < codec.INT64_MIN || sum > codec.INT64_MAX) throw invalid(`the increment of "${excerpt(field)}" leaves the 64-bit range`);
    return makeInt(sum);
  }
  const toNumber = (v) => (isInt(v) ? Number(intOf(v)) : v);
  const sum = toNumber(current) + toNumber(step);
  if (!Number.isFinite(sum)) throw invalid(`the increment of "${excerpt(field)}" is not finite`);
  return sum;
}

function contains(list, value) {
  return list.some((e) => sameValue(e, value));
}

function checkRequested(data) {
  if (!codec.isPlainObject(data)) throw invalid('the data of a write must be a map');
  for (const [field, value] of Object.entries(data)) {
    rules.checkFieldName(field);
    // Field names starting with "$" travel with one more "$", as map keys do.
    if (field.startsWith('$') && !field.startsWith('$$')) throw invalid(`"${excerpt(field)}" is not an escaped field name`);
    if (!isFieldValue(value)) {
      checkValue(value, field);
      continue;
    }
    switch (value.$fv) {
      case 'serverTimestamp':
      case 'delete':
        break;
      case 'increment':
        checkValue(value.v, field);
        if (!numeric(value.v)) throw invalid(`the increment of "${excerpt(field)}" is not a number`);
        break;
      case 'arrayUnion':
      case 'arrayRemove':
        if (!Array.isArray(value.v)) throw invalid(`the elements of "${excerpt(field)}" are not an array`);
        checkValue(value.v, field);
        break;
      default:
        throw invalid(`field "${excerpt(field)}" holds an unknown field value`);
    }
  }
}

function applyField(doc, field, requested, nowMs) {
  if (!isFieldValue(requested)) {
    doc[field] = requested;
    return;
  }
  const list = Array.isArray(doc[field]) ? doc[field] : [];
  switch (requested.$fv) {
    case 'serverTimestamp':
      doc[field] = { $t: nowMs };
      break;
    case 'increment':
      doc[field] = incremented(doc[field], requested.v, field);
      break;
    case 'arrayUnion': {
      const out = [...list];
      for (const e of requested.v) if (!contains(out, e)) out.push(e);
      doc[field] = out;
      break;
    }
    case 'arrayRemove':
      doc[field] = list.filter((e) => !contains(requested.v, e));
      break;
    case 'delete':
      delete doc[field];
      break;
  }
}

async function deniedByRules(request) {
  await rules.checkWrite(request);
  // A rule that allowed a collection without a class is a server fault, not the caller's.
  throw new CloudError('internal', `no class keeps ${excerpt(request.document.join('/'))}`);
}

// Reads another stored document for a rule that depends on it.
async function lookup(path) {
  const segments = path.split('/');
  const className = requireClass(segments);
  return className ? store.load(className, path) : null;
}

async function writeDocument(req, { op, path, data }) {
  if (!['set', 'merge', 'update', 'add', 'delete'].includes(op)) throw invalid(`unknown write "${excerpt(op)}"`);
  const segments = op === 'add' ? rules.collectionSegments(path) : rules.documentSegments(path);
  if (op === 'add') segments.push(generatedId());
  const requested = op === 'delete' ? {} : data || {};
  checkRequested(requested);
  const caller = callerOf(req);
  const operation = op === 'merge' ? 'set' : op;
  const className = requireClass(segments);
  const docPath = segments.join('/');
  const nowMs = clock.now(req.headers);
  if (!className)
    await deniedByRules({ operation, merge: op === 'merge', document: segments, caller, requested, before: null, after: op === 'delete' ? null : {}, nowMs });
  await store.withLock(docPath, async () => {
    const before = await store.load(className, docPath);
    if (op === 'update' && !before) throw new CloudError('not-found', `no document to update at ${excerpt(docPath)}`);
    if (op === 'add' && before) throw new CloudError('already-exists', `a document exists at ${excerpt(docPath)}`);
    let after = null;
    if (op !== 'delete') {
      after = (op === 'merge' || op === 'update') && before ? { ...before } : {};
      for (const [field, value] of Object.entries(requested)) applyField(after, field, value, nowMs);
    }
    await rules.checkWrite({ operation, merge: op === 'merge', document: segments, caller, requested, before, after, nowMs, lookup });
    if (after && Buffer.byteLength(JSON.stringify(after), 'utf8') > MAX_DOCUMENT_BYTES)
      throw invalid(`the document at ${excerpt(docPath)} would be larger than 1 MiB`);
    if (op === 'delete') {
      if (before) await store.remove(className, docPath);
    } else {
      await store.save(className, segments, ownerOf(segments), before, after);
    }
  });
  return { id: segments[segments.length - 1] };
}

define('gh_write', async (req) => writeDocument(req, req.params));

define('gh_get', async (req) => {
  const segments = rules.documentSegments(req.params.path);
  const className = requireClass(segments);
  const data = className ? await store.load(className, segments.join('/')) : null;
  const view = rules.checkDocumentRead(segments, callerOf(req), data);
  return data ? { exists: true, data: rules.visibleData(view, data) } : { exists: false };
});

define('gh_query', async (req) => {
  const { path, whereField, whereValue, orderBy } = req.params;
  const limit = req.params.limit === undefined || req.params.limit === null ? 0 : req.params.limit;
  const segments = rules.collectionSegments(path);
  const caller = callerOf(req);
  rules.checkQuery(segments, caller, whereField || '', orderBy || '');
  if (typeof limit === 'number' && limit < 0) throw invalid('a query limit cannot be negative');
  // The program's limits are 32-bit; anything else would reach the database as it came.
  if (!Number.isSafeInteger(limit) || limit > MAX_QUERY_LIMIT) throw invalid(`a query limit is a whole number from 0 to ${MAX_QUERY_LIMIT}`);
  let where = null;
  if (whereField) {
    rules.checkFieldName(whereField);
    checkValue(whereValue === undefined ? null : whereValue, 'where');
    where = { field: whereField, value: whereValue === undefined ? null : whereValue };
  }
  if (orderBy) rules.checkFieldName(orderBy);
  const className = requireClass(segments);
  if (!className) return [];
  const rows = await store.query(className, segments.join('/'), where, orderBy || null, limit);
  return rows.map((row) => ({
    id: row.id,
    data: rules.visibleData(rules.checkDocumentRead([...segments, row.id], caller, row.data), row.data),
  }));
});

// Writes past the access rules: data the program only reads (app settings) and test fixtures.
// Takes one document ({path, data}) or many ({documents: [{path, data}, ...]}).
async function seedOne(path, data) {
  const segments = rules.documentSegments(path);
  checkRequested(data || {});
  const className = requireClass(segments);
  if (!className) throw invalid(`no class keeps ${excerpt(path)}`);
  const docPath = segments.join('/');
  await store.withLock(docPath, async () => {
    const before = await store.load(className, docPath);
    await store.save(className, segments, ownerOf(segments), before, data || {});
  });
}

define('gh_seed', async (req) => {
  if (!req.master) throw new CloudError('permission-denied', 'seeding needs the master key');
  const documents = Array.isArray(req.params.documents) ? req.params.documents : [req.params];
  for (let i = 0; i < documents.length; i += 50)
    await Promise.all(documents.slice(i, i + 50).map((d) => seedOne(d.path, d.data)));
  return {};
});

// Test servers only (GRIDHAWK_TEST_CLOCK=1) and only with the master key: empties every class so
// that each test starts from a fresh back end without a new server.
if (clock.testMode) {
  define('gh_reset', async (req) => {
    if (!req.master) throw new CloudError('permission-denied', 'resetting needs the master key');
    const tables = [...rules.COLLECTIONS, store.FILES_CLASS, RETIRED_UIDS, '_User', '_Session'];
    for (const table of tables) {
      try {
        await store.db().none('TRUNCATE $1:name', [table]);
      } catch (error) {
        if (error.code !== '42P01') throw error;
      }
    }
    return {};
  });
}

// --- files ------------------------------------------------------------------------------------

async function loadFileRow(path) {
  try {
    return await store.db().oneOrNone('SELECT "file", "owner" FROM $1:name WHERE "objectId" = $2', [store.FILES_CLASS, store.keyOf(path)]);
  } catch (error) {
    if (error.code === '42P01') return null;
    throw error;
  }
}

async function deleteStoredFile(name) {
  try {
    await store.config().filesController.deleteFile(store.config(), name);
  } catch (error) {
    // A file already gone leaves nothing to delete.
  }
}

define('gh_storagePut', async (req) => {
  const segments = rules.storageSegments(req.params.path);
  rules.checkStorageWrite(segments, callerOf(req));
  const base64 = req.params.data;
  if (typeof base64 !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(base64)) throw invalid('the file data is not base64');
  const tooLarge = () => invalid('the file is larger than 10 MiB');
  // Four characters carry three bytes: a text far too long is refused before it is decoded.
  if (base64.length > Math.ceil(MAX_FILE_BYTES / 3 + 1) * 4) throw tooLarge();
  const bytes = Buffer.from(base64, 'base64');
  if (bytes.length > MAX_FILE_BYTES) throw tooLarge();
  // The declared type and the name's extension are the caller's word; the bytes decide.
  const kind = media.kindOf(bytes);
  if (!kind) throw invalid('only JPEG, PNG and GIF pictures and PDF files can be uploaded');
  const config = store.config();
  const saved = await config.filesController.createFile(config, `file.${kind.extension}`, bytes, kind.type);
  const path = segments.join('/');
  const auth = Auth.master(config);
  await store.withLock(`file:${path}`, async () => {
    const row = await loadFileRow(path);
    const values = { path, owner: callerOf(req), contentType: kind.type, file: { __type: 'File', name: saved.name } };
    if (row) {
      await rest.update(config, auth, store.FILES_CLASS, { objectId: store.keyOf(path) }, values);
      if (row.file && row.file !== saved.name) await deleteStoredFile(row.file);
    } else {
      await rest.create(config, auth, store.FILES_CLASS, { objectId: store.keyOf(path), ...values });
    }
  });
  return {};
});

define('gh_storageUrl', async (req) => {
  const segments = rules.storageSegments(req.params.path);
  const path = segments.join('/');
  const row = await loadFileRow(path);
  if (!row) throw new CloudError('object-not-found', `no file at ${excerpt(path)}`);
  // The address stays on the stored path but names the upload: a file put again at the same path
  // (a new avatar) gets a new address, so that clients load it again instead of showing what
  // their image caches hold for the old one. The /storage route ignores the query.
  const version = require('crypto').createHash('sha256').update(String(row.file)).digest('hex').slice(0, 16);
  return { url: rules.storageAddress(segments, version) };
});

define('gh_storageDelete', async (req) => {
  const segments = rules.storageSegments(req.params.path);
  rules.checkStorageWrite(segments, callerOf(req));
  const path = segments.join('/');
  await store.withLock(`file:${path}`, async () => {
    const row = await loadFileRow(path);
    if (!row) throw new CloudError('object-not-found', `no file at ${excerpt(path)}`);
    await rest.del(store.config(), Auth.master(store.config()), store.FILES_CLASS, store.keyOf(path));
    await deleteStoredFile(row.file);
  });
  return {};
});

// --- accounts ---------------------------------------------------------------------------------

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
// A uid is never given twice: what a deleted account leaves behind (its documents, its claims,
// its messages) names its uid, and must stay out of reach of every later account.
const UID_LENGTH = 10;

// Only a sign-in with the password (or the sign-up) proves who holds the session. Sessions made
// any other way (the sessions endpoint, a session upgrade) never count as a recent sign-in.
function signedInWithPassword(session) {
  const how = session.get('createdWith');
  return !!how && (how.action === 'login' || how.action === 'signup') && how.authProvider === 'password';
}

async function sessionOf(req) {
  const token = req.user && req.user.getSessionToken();
  if (!token) return null;
  return new Parse.Query('_Session').equalTo('sessionToken', token).first({ useMasterKey: true });
}

async function requireRecentSignIn(req, operation) {
  const session = await sessionOf(req);
  if (!session) throw new CloudError('no-current-user', `sign in before ${operation}`);
  // Only the account's own sign-in counts, whatever its permissions say.
  if (req.user.id !== req.object.id) throw new CloudError('permission-denied', `only the account's own sign-in allows ${operation}`);
  const age = clock.now(req.headers) - clock.timeAt(session.createdAt);
  if (!signedInWithPassword(session) || age > RECENT_LOGIN_MS)
    throw new CloudError('requires-recent-login', `sign in again before ${operation}`);
  return session;
}

async function isRetired(uid) {
  const row = await store.db().oneOrNone('SELECT 1 FROM $1:name WHERE "objectId" = $2', [RETIRED_UIDS, uid]);
  return !!row;
}

async function freshUid() {
  for (;;) {
    const uid = generatedId().slice(0, UID_LENGTH);
    if (!(await isRetired(uid))) return uid;
  }
}

// What a client may change of its own account: the password (after a recent sign-in). Linked
// sign-ins (authData) would let whoever held a session once sign in without the password.
const CLIENT_USER_FIELDS = ['password'];

Parse.Cloud.beforeSave(Parse.User, async (req) => {
  const user = req.object;
  if (!req.master && user.get('authData') !== undefined)
    throw new CloudError('permission-denied', 'accounts sign in with their e-mail address and password only');
  if (!req.original) {
    // The server names every account; a uid chosen by a client could be one a deleted account
    // held, and with it that account's documents.
    if (user.id && !req.master) throw new CloudError('permission-denied', 'the server chooses the uid of a new account');
    if (user.id && (await isRetired(user.id))) throw new CloudError('permission-denied', 'this uid belonged to a deleted account');
    const email = String(user.get('email') || user.get('username') || '').trim().toLowerCase();
    if (!EMAIL.test(email)) throw new CloudError('invalid-email', 'the e-mail address is not valid');
    user.set('email', email);
    user.set('username', email);
    if (!user.id) user.id = await freshUid();
    return;
  }
  if (req.master) return;
  if (user.dirty('username') || user.dirty('email')) throw new CloudError('permission-denied', 'the e-mail address cannot be changed');
  const other = user.dirtyKeys().find((key) => !CLIENT_USER_FIELDS.includes(key));
  if (other !== undefined) throw new CloudError('permission-denied', `"${excerpt(other)}" of an account cannot be changed`);
  if (user.dirty('password')) {
    const session = await requireRecentSignIn(req, 'changing the password');
    req.context.passwordSignIn = { at: session.createdAt, how: session.get('createdWith') };
  }
});

// A new password ends every session and gives the caller a new one; that one carries the
// sign-in of the session that made the change, so the change neither adds nor takes time.
Parse.Cloud.afterSave(Parse.User, async (req) => {
  const signIn = req.context && req.context.passwordSignIn;
  if (!signIn) return;
  await store.db().none(
    'UPDATE "_Session" SET "createdAt" = $1, "createdWith" = $2 WHERE "user" = $3 AND "createdWith" IS NULL',
    [signIn.at, signIn.how, req.object.id]);
});

Parse.Cloud.beforeDelete(Parse.User, async (req) => {
  if (!req.master) await requireRecentSignIn(req, 'deleting the account');
});

Parse.Cloud.afterDelete(Parse.User, async (req) => {
  await rest.create(store.config(), Auth.master(store.config()), RETIRED_UIDS, { objectId: req.object.id });
  const sessions = await new Parse.Query('_Session').equalTo('user', req.object).find({ useMasterKey: true });
  await Parse.Object.destroyAll(sessions, { useMasterKey: true });
});

// Refuses as a password change or a deletion would when the caller's sign-in is too old, and does
// nothing else: the program asks before it removes an account's data.
Parse.Cloud.define('gh_checkRecentSignIn', async (req) => {
  if (!req.user) throw new CloudError('no-current-user', 'sign in before this operation');
  // The account asked about is the caller's own.
  await requireRecentSignIn({ user: req.user, object: req.user, headers: req.headers }, 'this operation');
  return {};
});

// The sign-in time of the caller's session, on the server's clock.
define('gh_session', async (req) => {
  if (!req.user) throw new CloudError('no-current-user', 'nobody is signed in');
  const session = await sessionOf(req);
  if (!session) throw new CloudError('no-current-user', 'the session has ended');
  return { uid: req.user.id, email: req.user.get('email'), signedInAt: clock.timeAt(session.createdAt) };
});

// --- live classes -----------------------------------------------------------------------------

// Saving a file value without its url into a class that LiveQuery watches brings the server
// down, so file values are rebuilt whole before any save reaches LiveQuery.
function rebuildFiles(object) {
  for (const [key, value] of Object.entries(object.attributes)) {
    const json = value instanceof Parse.File ? value.toJSON() : value;
    if (json && typeof json === 'object' && json.__type === 'File' && typeof json.name === 'string') {
      object.set(key, Parse.File.fromJSON({ __type: 'File', name: json.name, url: json.url || json.name }));
    }
  }
}

for (const className of rules.COLLECTIONS) {
  Parse.Cloud.beforeSave(className, (req) => {
    if (!req.master) throw new CloudError('permission-denied', 'documents are written only through the server');
    rebuildFiles(req.object);
  });
}
