'use strict';
// The access rules of the cloud data: the same table the embedded back end enforces. A refused
// operation throws "permission-denied: <why> (<path>)".

const { CloudError, invalid, excerpt, hasLoneSurrogate, PARTNERLESS, isFieldValue, isInt, isTimestamp, sameExact, exactKey } = require('./codec');

const USERS = 'users';
const COMMUNITY = ['world_chat_messages', 'marketplace', 'paint_submissions'];
const SIGNED_IN_COMMUNITY = ['marketplace', 'paint_submissions'];
const CREATE_ONLY = ['bug_reports', 'feature_requests'];
const DEVICES = 'anonymous_devices';
const APP_SETTINGS = 'app_settings';
const ACCOUNT_NUMBERS = 'account_numbers';
const PUBLIC_PROFILE = ['firstName', 'lastName', 'avatar'];
const LAUNCH_FIELDS = ['deviceId', 'lastLaunch', 'launchCount', 'platform'];
const WORLD_CHAT = 'world_chat_messages';
const MARKETPLACE = 'marketplace';
const LISTING_LIFE_MS = 30 * 24 * 3600 * 1000 + 60 * 1000; // 30 days, and a minute of clock drift
// Texts users type, at most this many characters as users count them (grapheme clusters: a flag
// or a family emoji is one), as the program's forms count and hold them.
const REPORT_LIMITS = { name: 100, title: 200, message: 5000 };
const CHAT_LIMITS = { message: 2000 };
const USER_LIMITS = { firstName: 50, lastName: 50, promoTitle: 40, promoDescription: 120, promoLink: 100 };
const LISTING_LIMITS = { title: 35, description: 200, location: 100, price: 20, contactEmail: 254, contactPhone: 20 };
const PAINT_LIMITS = { title: 35, description: 200, link: 500 };
const COMMENT_LIMITS = { text: 500 };
// Pictures other users are shown: every one is a file of this server's own storage, so that
// nobody's picture makes a viewer's program fetch or open anything else. The forms take at most
// six pictures for a listing or a post.
const USER_PICTURES = ['avatar', 'promoAvatar', 'promoBanner'];
const ITEM_PICTURES = 'imageUrls';
const MAX_ITEM_PICTURES = 6;

// Every top-level collection the rules know; each is one class on the server.
const COLLECTIONS = [USERS, ...COMMUNITY, ...CREATE_ONLY, DEVICES, APP_SETTINGS, ACCOUNT_NUMBERS];
// Collections nobody lists or reads (a holder reads their own account number through the rules).
const UNREADABLE = [...CREATE_ONLY, DEVICES, ACCOUNT_NUMBERS];

function deny(path, why) {
  throw new CloudError('permission-denied', `${why} (${excerpt(path)})`);
}

function splitPath(path) {
  if (typeof path !== 'string' || path === '') throw invalid('the path is empty');
  if (path.startsWith('/') || path.endsWith('/')) throw invalid(`"${excerpt(path)}" must not start or end with "/"`);
  if (hasLoneSurrogate(path)) throw invalid(`the path ${PARTNERLESS}`);
  const segments = path.split('/');
  for (const segment of segments) {
    if (segment === '' || segment === '.' || segment === '..') throw invalid(`"${excerpt(path)}" has an empty, "." or ".." segment`);
    if (/[\u0000-\u001f\u007f-\u009f]/.test(segment)) throw invalid(`"${excerpt(path)}" holds a control character`);
  }
  return segments;
}

function documentSegments(path) {
  const s = splitPath(path);
  if (s.length % 2 !== 0) throw invalid(`"${excerpt(path)}" is a collection, not a document`);
  return s;
}

function collectionSegments(path) {
  const s = splitPath(path);
  if (s.length % 2 !== 1) throw invalid(`"${excerpt(path)}" is a document, not a collection`);
  return s;
}

function checkFieldName(field) {
  if (typeof field !== 'string' || field === '' || field.includes('"') || field.includes('\\'))
    throw invalid(`"${excerpt(field)}" is not a usable field name`);
  if (/[\u0000-\u001f\u007f-\u009f]/.test(field)) throw invalid('a field name holds a control character');
  if (hasLoneSurrogate(field)) throw invalid(`a field name ${PARTNERLESS}`);
}

function isCommunityItem(d) {
  return COMMUNITY.includes(d[0]) && (d.length === 2 || (d.length === 4 && d[2] === 'comments'));
}

function isCommunityCollection(c) {
  return COMMUNITY.includes(c[0]) && (c.length === 1 || (c.length === 3 && c[2] === 'comments'));
}

const GRAPHEMES = new Intl.Segmenter('en', { granularity: 'grapheme' });

// Whether `text` has more than `limit` characters; stops counting as soon as it has.
function longerThan(text, limit) {
  if (text.length <= limit) return false; // a character is at least one UTF-16 unit
  let count = 0;
  for (const _ of GRAPHEMES.segment(text)) if (++count > limit) return true;
  return false;
}

// Whether the write sets `field` to something else than what was stored. A value left as it was is
// not judged again, so that what older versions stored never blocks other changes.
function changes(r, field) {
  if (!(field in r.after)) return false;
  return !(r.before && field in r.before && sameExact(r.before[field], r.after[field]));
}

function checkTextLimits(r, limits, path) {
  for (const [field, characters] of Object.entries(limits)) {
    if (!changes(r, field)) continue;
    const value = r.after[field];
    if (typeof value !== 'string' || longerThan(value, characters))
      deny(path, `${field} must be a text of at most ${characters} characters`);
  }
}

// The address gh_storageUrl hands out for the file at `segments`, of the upload `version`.
function storageAddress(segments, version) {
  return `${process.env.GRIDHAWK_PUBLIC_URL}/storage/${segments.map(encodeURIComponent).join('/')}?v=${version}`;
}

const STORAGE_VERSION = /^[0-9a-f]{16}$/;

// Whether `text` is an address of this server's storage exactly as gh_storageUrl hands them out:
// its public scheme, host, port and path, then a storage path that stays inside the storage, and
// its version or none.
function isOwnStorageAddress(text) {
  const prefix = `${process.env.GRIDHAWK_PUBLIC_URL}/storage/`;
  if (typeof text !== 'string' || !text.startsWith(prefix)) return false;
  const query = text.indexOf('?');
  const rawPath = text.slice(prefix.length, query < 0 ? text.length : query);
  const version = query < 0 ? null : text.slice(query + 1);
  if (version !== null && !(version.startsWith('v=') && STORAGE_VERSION.test(version.slice(2)))) return false;
  let segments;
  try {
    segments = storageSegments(rawPath.split('/').map(decodeURIComponent).join('/'));
  } catch (_) {
    return false;
  }
  // Spelled as the server spells it, so that no reader can take it for another file or route.
  return segments.map(encodeURIComponent).join('/') === rawPath;
}

function checkUserPictures(r, path) {
  for (const field of USER_PICTURES) {
    if (!changes(r, field)) continue;
    const value = r.after[field];
    if (value !== '' && !isOwnStorageAddress(value)) deny(path, `${field} must be empty or an address of this server's storage`);
  }
}

function checkItemPictures(r, path) {
  if (!changes(r, ITEM_PICTURES)) return;
  const urls = r.after[ITEM_PICTURES];
  if (!Array.isArray(urls) || urls.length > MAX_ITEM_PICTURES || !urls.every(isOwnStorageAddress))
    deny(path, `${ITEM_PICTURES} must be a list of at most ${MAX_ITEM_PICTURES} addresses of this server's storage`);
}

// The number belongs to `uid` only when they are its one claimant.
function ownsAccountNumber(claim, uid) {
  return !!claim && sameExact(claim, { claimants: [uid] });
}

function textField(data, field) {
  if (!data || typeof data[field] !== 'string') return '';
  return data[field];
}

function withoutCaller(likes, caller) {
  if (!Array.isArray(likes)) return [];
  return likes.filter((like) => like !== caller);
}

// A change of `likes` adds or removes the caller's own uid and nothing else, whoever the caller
// is; a new document (no `before`) starts with no likes but possibly its author's.
function onlyOwnLikeChanged(before, after, caller) {
  if ('likes' in after && !Array.isArray(after.likes)) return false;
  const oldLikes = before ? before.likes : undefined;
  return sameExact(withoutCaller(oldLikes, caller), withoutCaller(after.likes, caller));
}

// A changed `likes` names nobody twice: each copy would count as one more like. An array left as it
// was is not judged again, so an old document's likes never block other changes.
function likesRepeatSomeone(before, after) {
  if (!Array.isArray(after.likes)) return false;
  if (before && 'likes' in before && sameExact(before.likes, after.likes)) return false;
  const seen = new Set();
  for (const like of after.likes) {
    const key = exactKey(like);
    if (seen.has(key)) return true;
    seen.add(key);
  }
  return false;
}

// Every field but `likes` is left as it was, in kind and value.
function onlyLikesDiffer(before, after) {
  const keys = new Set([...Object.keys(before), ...Object.keys(after)]);
  for (const key of keys) {
    if (key === 'likes') continue;
    if ((key in before) !== (key in after) || !sameExact(before[key], after[key])) return false;
  }
  return true;
}

// A listing is shown until its `expireAt`; the longest life its author may give it is 30 days
// from the server's time (the program takes its own clock, so a minute more is allowed).
function checkListingExpiry(r, path) {
  if (r.document.length !== 2 || r.document[0] !== MARKETPLACE || !changes(r, 'expireAt')) return;
  const expireAt = r.after.expireAt;
  if (!isTimestamp(expireAt) || expireAt.$t > r.nowMs + LISTING_LIFE_MS) deny(path, 'expireAt must be a time at most 30 days ahead');
}

// What the author writes into their own document.
function checkAuthoredContent(r, path) {
  const [top] = r.document;
  if (r.document.length === 4) return checkTextLimits(r, COMMENT_LIMITS, path);
  if (top === WORLD_CHAT) return checkTextLimits(r, CHAT_LIMITS, path);
  checkTextLimits(r, top === MARKETPLACE ? LISTING_LIMITS : PAINT_LIMITS, path);
  checkItemPictures(r, path);
  checkListingExpiry(r, path);
}

// The author of the item a comment is filed under (marketplace/<id>/comments/<c>).
async function itemOwner(r) {
  if (r.document.length !== 4 || !r.lookup) return '';
  return textField(await r.lookup(r.document.slice(0, 2).join('/')), 'userId');
}

async function checkCommunityWrite(r, path) {
  if (!r.caller) deny(path, 'sign in to write');
  const uid = r.caller;
  if (!r.before) {
    if (!r.after) return;
    if (textField(r.after, 'userId') !== uid) deny(path, 'a new document must carry userId equal to the signed-in user');
    if (!onlyOwnLikeChanged(null, r.after, uid)) deny(path, "a new document starts with no likes but its author's");
    if (likesRepeatSomeone(null, r.after)) deny(path, 'likes may name each user at most once');
    checkAuthoredContent(r, path);
    return;
  }
  const author = textField(r.before, 'userId') === uid;
  if (!r.after) {
    // The author of a listing or post may clear the comments under it, with it.
    if (!author && (await itemOwner(r)) !== uid) deny(path, 'only the author may delete it');
    return;
  }
  if (!onlyOwnLikeChanged(r.before, r.after, uid)) deny(path, "likes may only gain or lose the caller's own uid");
  if (likesRepeatSomeone(r.before, r.after)) deny(path, 'likes may name each user at most once');
  if (author) {
    if (textField(r.after, 'userId') !== uid) deny(path, 'the author may not give the document another userId');
    checkAuthoredContent(r, path);
    return;
  }
  if (!onlyLikesDiffer(r.before, r.after))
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
  const lastLaunch = r.requested.lastLaunch;
  if (!isFieldValue(lastLaunch) || lastLaunch.$fv !== 'serverTimestamp') deny(path, "lastLaunch must be the server's time");
  if (r.requested.deviceId !== r.document[1]) deny(path, "deviceId must be the record's own id");
  if (typeof r.requested.platform !== 'string') deny(path, 'platform must be a text');
}

// An account number belongs to the one uid in its `claimants`. A claim succeeds only on a free
// number (or one the caller holds already), so its success alone tells the caller that the
// number is theirs; a claim never moves and nobody reads another's.
function checkAccountNumberClaim(r, path) {
  if (!r.caller) deny(path, 'sign in to claim an account number');
  if (!r.after || !ownsAccountNumber(r.after, r.caller) || (r.before && !sameExact(r.before, r.after)))
    deny(path, "an account number takes only the caller's own claim on a free number");
}

// A user's document: its texts within the form's limits, its pictures from this server's storage,
// and an account number only when that user holds it.
async function checkUserDocument(r, path) {
  if (!r.after || r.document.length !== 2) return;
  checkTextLimits(r, USER_LIMITS, path);
  checkUserPictures(r, path);
  if (!('accountNumber' in r.after)) return;
  const number = r.after.accountNumber;
  if (r.before && 'accountNumber' in r.before && sameExact(r.before.accountNumber, number)) return;
  const text = typeof number === 'string' ? number : '';
  const plainId = text !== '' && !hasLoneSurrogate(text) && !text.includes('/') && text !== '.' && text !== '..';
  if (!plainId || !r.lookup || !ownsAccountNumber(await r.lookup(`${ACCOUNT_NUMBERS}/${text}`), r.caller))
    deny(path, 'accountNumber must be a number the user has claimed');
}

function checkCollectionRead(c, caller) {
  const path = c.join('/');
  const top = c[0];
  if (top === USERS) {
    if (c.length === 1) return;
    if (caller && caller === c[1]) return;
    deny(path, 'only its owner may read it');
  }
  if (isCommunityCollection(c)) {
    // The world chat is open to everyone; the boards show signed-out visitors only a text.
    if (top === WORLD_CHAT || caller) return;
    deny(path, 'sign in to read it');
  }
  if (top === APP_SETTINGS && c.length === 1) return;
  if (UNREADABLE.includes(top)) deny(path, 'this collection cannot be read');
  deny(path, 'no access rule allows reading it');
}

// The order of a result and a filter's matches tell about the field they use, so on `users`
// only the fields everyone may see can be used.
function checkQuery(c, caller, whereField, orderField) {
  checkCollectionRead(c, caller);
  if (!(c[0] === USERS && c.length === 1)) return;
  for (const field of [whereField, orderField]) {
    if (field && !PUBLIC_PROFILE.includes(field))
      deny(c.join('/'), 'queries on users may filter or order only on firstName, lastName and avatar');
  }
}

// 'full' or 'public' (another user's public profile); throws when nothing may be read. `stored`
// is the document as stored (null when it does not exist).
function checkDocumentRead(d, caller, stored) {
  if (d[0] === USERS && d.length === 2) return caller && caller === d[1] ? 'full' : 'public';
  if (d[0] === ACCOUNT_NUMBERS && d.length === 2) {
    if (caller && ownsAccountNumber(stored, caller)) return 'full';
    deny(d.join('/'), 'only the holder of an account number may read it');
  }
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
// before (data or null), after (data or null), nowMs, lookup(path) -> stored data or null }
async function checkWrite(r) {
  const d = r.document;
  const path = d.join('/');
  const top = d[0];
  if (top === USERS) {
    if (!r.caller || r.caller !== d[1]) deny(path, 'only the user may write their own documents');
    return checkUserDocument(r, path);
  }
  if (isCommunityItem(d)) return checkCommunityWrite(r, path);
  if (CREATE_ONLY.includes(top) && d.length === 2) {
    if (r.before || !r.after) deny(path, 'reports can only be created');
    return checkTextLimits(r, REPORT_LIMITS, path);
  }
  if (top === DEVICES && d.length === 2) return checkLaunchRecord(r, path);
  if (top === ACCOUNT_NUMBERS && d.length === 2) return checkAccountNumberClaim(r, path);
  if (top === APP_SETTINGS) deny(path, 'app settings are read-only');
  deny(path, 'no access rule allows writing it');
}

// Storage: a user writes and deletes only files named by or filed below their own uid; everyone
// reads.
function storageSegments(path) {
  if (typeof path !== 'string' || path === '') throw invalid('the storage path is empty');
  if (path.startsWith('/') || path.endsWith('/')) throw invalid(`storage path "${excerpt(path)}" must be relative and name a file`);
  const segments = path.split('/');
  for (const s of segments) {
    if (s === '' || s === '.' || s === '..' || /[\\:\u0000-\u001f\u007f]/.test(s))
      throw invalid(`storage path "${excerpt(path)}" has a segment that is empty, ".", ".." or holds \\, : or a control character`);
  }
  if (hasLoneSurrogate(path)) throw invalid(`the storage path ${PARTNERLESS}`);
  return segments;
}

function checkStorageWrite(s, caller) {
  const path = s.join('/');
  if (!caller) deny(path, 'sign in to upload or delete files');
  const top = s[0];
  const ownJpeg = `${caller}.jpg`;
  if (s.length === 2 && ['avatars', 'promo_avatars', 'promo_banners'].includes(top) && s[1] === ownJpeg) return;
  if (s.length >= 3 && ['marketplace', 'paint_submissions'].includes(top) && s[1] === caller) return;
  if (s.length >= 3 && top === 'world_chat_uploads' && s[1] === caller) return;
  deny(path, "files may be written only below the signed-in user's own uid");
}

module.exports = {
  COLLECTIONS,
  SIGNED_IN_COMMUNITY,
  UNREADABLE,
  USERS,
  documentSegments,
  collectionSegments,
  checkFieldName,
  checkCollectionRead,
  checkQuery,
  checkDocumentRead,
  visibleData,
  checkWrite,
  storageSegments,
  storageAddress,
  checkStorageWrite,
};
