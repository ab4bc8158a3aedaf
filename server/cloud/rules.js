'use strict';
// The access rules of the cloud data: the same table the embedded back end enforces. A refused
// operation throws "permission-denied: <why> (<path>)".

const { CloudError, invalid, hasLoneSurrogate, isFieldValue, isInt, sameExact } = require('./codec');

const USERS = 'users';
const COMMUNITY = ['world_chat_messages', 'marketplace', 'paint_submissions'];
const SIGNED_IN_COMMUNITY = ['marketplace', 'paint_submissions'];
const CREATE_ONLY = ['bug_reports', 'feature_requests'];
const DEVICES = 'anonymous_devices';
const APP_SETTINGS = 'app_settings';
const ACCOUNT_NUMBERS = 'account_numbers';
const PUBLIC_PROFILE = ['firstName', 'lastName', 'avatar'];
const LAUNCH_FIELDS = ['deviceId', 'lastLaunch', 'launchCount', 'platform'];

// Every top-level collection the rules know; each is one class on the server.
const COLLECTIONS = [USERS, ...COMMUNITY, ...CREATE_ONLY, DEVICES, APP_SETTINGS, ACCOUNT_NUMBERS];

function deny(path, why) {
  throw new CloudError('permission-denied', `${why} (${path})`);
}

function splitPath(path) {
  if (typeof path !== 'string' || path === '') throw invalid('the path is empty');
  if (path.startsWith('/') || path.endsWith('/')) throw invalid(`"${path}" must not start or end with "/"`);
  if (hasLoneSurrogate(path)) throw invalid(`"${path}" holds an unpaired surrogate`);
  const segments = path.split('/');
  for (const segment of segments) {
    if (segment === '' || segment === '.' || segment === '..') throw invalid(`"${path}" has an empty, "." or ".." segment`);
    if (/[\u0000-\u001f\u007f-\u009f]/.test(segment)) throw invalid(`"${path}" holds a control character`);
  }
  return segments;
}

function documentSegments(path) {
  const s = splitPath(path);
  if (s.length % 2 !== 0) throw invalid(`"${path}" is a collection, not a document`);
  return s;
}

function collectionSegments(path) {
  const s = splitPath(path);
  if (s.length % 2 !== 1) throw invalid(`"${path}" is a document, not a collection`);
  return s;
}

function checkFieldName(field) {
  if (typeof field !== 'string' || field === '' || field.includes('"') || field.includes('\\'))
    throw invalid(`"${field}" is not a usable field name`);
  if (/[\u0000-\u001f\u007f-\u009f]/.test(field)) throw invalid('a field name holds a control character');
  if (hasLoneSurrogate(field)) throw invalid('a field name holds an unpaired surrogate');
}

function isCommunityItem(d) {
  return COMMUNITY.includes(d[0]) && (d.length === 2 || (d.length === 4 && d[2] === 'comments'));
}

function textField(data, field) {
  if (!data || typeof data[field] !== 'string') return '';
  return data[field];
}

function withoutCaller(likes, caller) {
  if (!Array.isArray(likes)) return [];
  return likes.filter((like) => like !== caller);
}

// Anyone signed in may add or remove their own uid in `likes`; nothing else may change, kind
// for kind.
function onlyOwnLikeChanged(before, after, caller) {
  const keys = new Set([...Object.keys(before), ...Object.keys(after)]);
  for (const key of keys) {
    if (key === 'likes') continue;
    if ((key in before) !== (key in after) || !sameExact(before[key], after[key])) return false;
  }
  if ('likes' in after && !Array.isArray(after.likes)) return false;
  return sameExact(withoutCaller(before.likes, caller), withoutCaller(after.likes, caller));
}

function checkCommunityWrite(r, path) {
  if (!r.caller) deny(path, 'sign in to write');
  const uid = r.caller;
  if (!r.before) {
    if (!r.after) return;
    if (textField(r.after, 'userId') !== uid) deny(path, 'a new document must carry userId equal to the signed-in user');
    return;
  }
  const author = textField(r.before, 'userId') === uid;
  if (!r.after) {
    if (!author) deny(path, 'only the author may delete it');
    return;
  }
  if (author) {
    if (textField(r.after, 'userId') !== uid) deny(path, 'the author may not give the document another userId');
    return;
  }
  if (!onlyOwnLikeChanged(r.before, r.after, uid))
    deny(path, 'only the author may change it; others may only add or remove their own like');
}

function checkLaunchRecord(r, path) {
  if (r.operation !== 'set' || !r.merge) deny(path, 'launch records take only a merged set');
  const keys = Object.keys(r.requested).sort();
  if (JSON.stringify(keys) !== JSON.stringify([...LAUNCH_FIELDS].sort()))
    deny(path, 'a launch record write must name exactly deviceId, lastLaunch, launchCount and platform');
  const count = r.requested.launchCount;
  const incrementByOne = isFieldValue(count) && count.$fv === 'increment' && isInt(count.v) && count.v.$i === '1';
  if (!incrementByOne) deny(path, 'launchCount may only grow by an increment of 1');
  for (const key of ['deviceId', 'lastLaunch', 'platform']) {
    const value = r.requested[key];
    if (isFieldValue(value) && !(key === 'lastLaunch' && value.$fv === 'serverTimestamp')) deny(path, `${key} takes a plain value`);
  }
}

// An account number is reserved by adding one's own uid to its claimants; the first claimant
// owns it. Claims of others can be neither replaced nor removed.
function checkAccountNumberClaim(r, path) {
  if (!r.caller) deny(path, 'sign in to claim an account number');
  const claim = r.requested.claimants;
  const keys = Object.keys(r.requested);
  const ownClaim = r.operation === 'set' && r.merge && keys.length === 1 && keys[0] === 'claimants' && isFieldValue(claim)
    && claim.$fv === 'arrayUnion' && Array.isArray(claim.v) && claim.v.length === 1 && claim.v[0] === r.caller;
  if (!ownClaim) deny(path, "an account number takes only the caller's own claim");
}

function checkCollectionRead(c, caller) {
  const path = c.join('/');
  const top = c[0];
  if (top === USERS) {
    if (c.length === 1) return;
    if (caller && caller === c[1]) return;
    deny(path, 'only its owner may read it');
  }
  if (COMMUNITY.includes(top) && (c.length === 1 || (c.length === 3 && c[2] === 'comments'))) return;
  if (top === APP_SETTINGS && c.length === 1) return;
  if (top === ACCOUNT_NUMBERS && c.length === 1 && caller) return;
  if (CREATE_ONLY.includes(top) || top === DEVICES) deny(path, 'this collection cannot be read');
  deny(path, 'no access rule allows reading it');
}

// 'full' or 'public' (another user's public profile); throws when nothing may be read.
function checkDocumentRead(d, caller) {
  if (d[0] === USERS && d.length === 2) return caller && caller === d[1] ? 'full' : 'public';
  checkCollectionRead(d.slice(0, -1), caller);
  return 'full';
}

function visibleData(view, data) {
  if (view === 'full') return data;
  const out = {};
  for (const field of PUBLIC_PROFILE) if (field in data) out[field] = data[field];
  return out;
}

// r: { operation: 'set'|'update'|'delete'|'add', merge, document (segments), caller, requested,
// before (data or null), after (data or null) }
function checkWrite(r) {
  const d = r.document;
  const path = d.join('/');
  const top = d[0];
  if (top === USERS) {
    if (!r.caller || r.caller !== d[1]) deny(path, 'only the user may write their own documents');
    return;
  }
  if (isCommunityItem(d)) return checkCommunityWrite(r, path);
  if (CREATE_ONLY.includes(top) && d.length === 2) {
    if (r.before || !r.after) deny(path, 'reports can only be created');
    return;
  }
  if (top === DEVICES && d.length === 2) return checkLaunchRecord(r, path);
  if (top === ACCOUNT_NUMBERS && d.length === 2) return checkAccountNumberClaim(r, path);
  if (top === APP_SETTINGS) deny(path, 'app settings are read-only');
  deny(path, 'no access rule allows writing it');
}

// Storage: a user writes only below their own uid (and in world_chat_uploads/); everyone reads.
function storageSegments(path) {
  if (typeof path !== 'string' || path === '') throw invalid('the storage path is empty');
  if (path.startsWith('/') || path.endsWith('/')) throw invalid(`storage path "${path}" must be relative and name a file`);
  const segments = path.split('/');
  for (const s of segments) {
    if (s === '' || s === '.' || s === '..' || /[\\:\u0000-\u001f\u007f]/.test(s) || hasLoneSurrogate(s))
      throw invalid(`storage path "${path}" has a segment that is empty, ".", ".." or holds \\, : or a control character`);
  }
  return segments;
}

function checkStorageWrite(s, caller) {
  const path = s.join('/');
  if (!caller) deny(path, 'sign in to upload or delete files');
  const top = s[0];
  const ownJpeg = `${caller}.jpg`;
  if (s.length === 2 && ['avatars', 'promo_avatars', 'promo_banners'].includes(top) && s[1] === ownJpeg) return;
  if (s.length >= 3 && ['marketplace', 'paint_submissions'].includes(top) && s[1] === caller) return;
  if (s.length >= 2 && top === 'world_chat_uploads') return;
  deny(path, "files may be written only below the signed-in user's own uid");
}

module.exports = {
  COLLECTIONS,
  SIGNED_IN_COMMUNITY,
  USERS,
  documentSegments,
  collectionSegments,
  checkFieldName,
  checkCollectionRead,
  checkDocumentRead,
  visibleData,
  checkWrite,
  storageSegments,
  checkStorageWrite,
};
