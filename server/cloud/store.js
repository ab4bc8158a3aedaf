'use strict';
// Documents in PostgreSQL. Each top-level collection is one class; a document's row carries its
// collection path (`coll`), its id (`docId`), the owner whose private tree it lies in (`owner`),
// the data as one JSON text (`data`) and a projection of its top-level fields (`q`) on which
// queries filter and order. Reads run as parameterised SQL; writes go through Parse so that
// LiveQuery hears of them. A read-modify-write holds an advisory lock on the document's path, so
// increments and array unions from several API instances never lose one another.

const crypto = require('crypto');
const Config = require('parse-server/lib/Config');
const Auth = require('parse-server/lib/Auth');
const rest = require('parse-server/lib/rest');
const { CloudError, queryProjection, queryKey, fieldKey } = require('./codec');

const { FILES_CLASS } = require('./store-names');

function keyOf(path) {
  return crypto.createHash('sha256').update(path, 'utf8').digest('hex').slice(0, 32);
}

function config() {
  return Config.get(Parse.applicationId);
}

function db() {
  return config().database.adapter._client;
}

// The database's own words stay in the server's log: they tell a caller about tables and types.
function unavailable(error) {
  if (error instanceof CloudError || error instanceof Parse.Error) return error;
  console.error(`database failure: ${error.stack || error}`);
  return new CloudError('unavailable', 'the database could not answer; try again later');
}

// Each locked section holds one pooled connection (the lock's) while its work takes others; a
// bound on the sections at once keeps the pool from running dry.
const MAX_LOCKED_SECTIONS = 4;
let lockedSections = 0;
const waitingForSection = [];

async function enterSection() {
  if (lockedSections < MAX_LOCKED_SECTIONS) {
    lockedSections++;
    return;
  }
  await new Promise((resolve) => waitingForSection.push(resolve));
}

function leaveSection() {
  const next = waitingForSection.shift();
  if (next) next();
  else lockedSections--;
}

async function withLock(path, work) {
  await enterSection();
  try {
    return await db().task(async (t) => {
      await t.one('SELECT pg_advisory_lock(hashtext($1))', [path]);
      try {
        return await work();
      } finally {
        await t.one('SELECT pg_advisory_unlock(hashtext($1))', [path]);
      }
    });
  } catch (error) {
    throw unavailable(error);
  } finally {
    leaveSection();
  }
}

async function load(className, path) {
  try {
    const row = await db().oneOrNone('SELECT "data" FROM $1:name WHERE "objectId" = $2', [className, keyOf(path)]);
    return row ? JSON.parse(row.data) : null;
  } catch (error) {
    if (error.code === '42P01') return null; // the class has no table yet
    throw unavailable(error);
  }
}

function aclFor(owner) {
  return owner ? { [owner]: { read: true } } : { '*': { read: true } };
}

async function save(className, segments, owner, before, after) {
  const path = segments.join('/');
  const row = {
    coll: segments.slice(0, -1).join('/'),
    docId: segments[segments.length - 1],
    owner: owner || '',
    data: JSON.stringify(after),
    q: queryProjection(after),
    ACL: aclFor(owner),
  };
  const auth = Auth.master(config());
  if (before) await rest.update(config(), auth, className, { objectId: keyOf(path) }, row);
  else await rest.create(config(), auth, className, { objectId: keyOf(path), ...row });
}

async function remove(className, path) {
  try {
    await rest.del(config(), Auth.master(config()), className, keyOf(path));
  } catch (error) {
    if (!(error instanceof Parse.Error && error.code === Parse.Error.OBJECT_NOT_FOUND)) throw error;
  }
}

// Rows of one collection: equality on one field (kind for kind, numbers by value), newest first
// by one field (rows without it left out), a limit.
async function query(className, collection, where, orderBy, limit) {
  const values = [className, collection];
  let sql = 'SELECT "docId", "data" FROM $1:name WHERE "coll" = $2';
  if (where) {
    values.push(fieldKey(where.field), queryKey(where.value));
    sql += ` AND ("q" ->> $${values.length - 1}) = $${values.length}`;
  }
  if (orderBy) {
    values.push(fieldKey(orderBy));
    const n = values.length;
    sql += ` AND ("q" ? $${n}) ORDER BY ("q" ->> $${n}) COLLATE "C" DESC, "docId" COLLATE "C" DESC`;
  } else {
    sql += ' ORDER BY "docId" COLLATE "C" ASC';
  }
  if (limit > 0) {
    values.push(limit);
    sql += ` LIMIT $${values.length}`;
  }
  try {
    const rows = await db().any(sql, values);
    return rows.map((r) => ({ id: r.docId, data: JSON.parse(r.data) }));
  } catch (error) {
    if (error.code === '42P01') return [];
    throw unavailable(error);
  }
}

// Indexes come from this fixed list of the fields the program orders by, never from requests:
// "newest 50" then reads 50 rows, not the whole collection.
const ORDERED_FIELDS = ['timestamp'];

async function ensureIndexes(classNames) {
  for (const className of classNames) {
    for (const field of ORDERED_FIELDS) {
      const key = fieldKey(field);
      await db().none(
        'CREATE INDEX IF NOT EXISTS $1:name ON $2:name ("coll", (("q" ->> $3) COLLATE "C") DESC, ("docId" COLLATE "C") DESC)',
        [`${className}_${field}_newest`, className, key]);
    }
  }
}

module.exports = { ensureIndexes, FILES_CLASS, keyOf, withLock, load, save, remove, query, db, config };
