'use strict';
// The classes and their class-level permissions. Nobody but the master key (Cloud Code) creates,
// changes or deletes rows, and nobody reads a document's data or projection directly: reads go
// through Cloud Code, which applies the access rules. What stays readable is what LiveQuery needs
// to tell a subscriber that something changed.

const { COLLECTIONS, SIGNED_IN_COMMUNITY } = require('./cloud/rules');
const { FILES_CLASS } = require('./cloud/store-names');

const MASTER_ONLY = {};
const PUBLIC = { '*': true };
const SIGNED_IN = { requiresAuthentication: true };

function documentClass(className) {
  const read = SIGNED_IN_COMMUNITY.includes(className) ? SIGNED_IN : PUBLIC;
  return {
    className,
    fields: {
      coll: { type: 'String' },
      docId: { type: 'String' },
      owner: { type: 'String' },
      data: { type: 'String' },
      q: { type: 'Object' },
    },
    indexes: { coll_docId: { coll: 1, docId: 1 } },
    classLevelPermissions: {
      find: read,
      get: read,
      count: MASTER_ONLY,
      create: MASTER_ONLY,
      update: MASTER_ONLY,
      delete: MASTER_ONLY,
      addField: MASTER_ONLY,
      protectedFields: { '*': ['data', 'q', 'owner'] },
    },
  };
}

const definitions = [
  ...COLLECTIONS.map(documentClass),
  {
    className: FILES_CLASS,
    fields: {
      path: { type: 'String' },
      owner: { type: 'String' },
      contentType: { type: 'String' },
      file: { type: 'File' },
    },
    classLevelPermissions: {
      find: MASTER_ONLY, get: MASTER_ONLY, count: MASTER_ONLY, create: MASTER_ONLY,
      update: MASTER_ONLY, delete: MASTER_ONLY, addField: MASTER_ONLY, protectedFields: {},
    },
  },
  {
    className: '_User',
    fields: {},
    classLevelPermissions: {
      find: MASTER_ONLY, get: MASTER_ONLY, count: MASTER_ONLY, create: PUBLIC,
      update: PUBLIC, delete: PUBLIC, addField: MASTER_ONLY, protectedFields: { '*': ['email'] },
    },
  },
  {
    className: '_Role',
    fields: {},
    classLevelPermissions: {
      find: MASTER_ONLY, get: MASTER_ONLY, count: MASTER_ONLY, create: MASTER_ONLY,
      update: MASTER_ONLY, delete: MASTER_ONLY, addField: MASTER_ONLY, protectedFields: {},
    },
  },
  {
    className: '_Installation',
    fields: {},
    classLevelPermissions: {
      find: MASTER_ONLY, get: MASTER_ONLY, count: MASTER_ONLY, create: MASTER_ONLY,
      update: MASTER_ONLY, delete: MASTER_ONLY, addField: MASTER_ONLY, protectedFields: {},
    },
  },
];

module.exports = {
  definitions,
  strict: false,
  lockSchemas: true,
  deleteExtraFields: false,
  recreateModifiedFields: false,
};
