'use strict';
// The classes and their class-level permissions. Nobody but the master key (Cloud Code) creates,
// changes or deletes rows, and nobody reads a document's data or projection directly: reads go
// through Cloud Code, which applies the access rules. What stays readable is what LiveQuery needs
// to tell a subscriber that something changed, and only where the rules let that reader list the
// collection: a row's id and times name the document (an account number, an installation id), so
// classes nobody may read are listed by nobody but the master key.

const { COLLECTIONS, SIGNED_IN_COMMUNITY, UNREADABLE } = require('./cloud/rules');
const { FILES_CLASS, RETIRED_UIDS_CLASS } = require('./cloud/store-names');

const MASTER_ONLY = {};
const PUBLIC = { '*': true };
const SIGNED_IN = { requiresAuthentication: true };

function documentClass(className) {
  const read = UNREADABLE.includes(className) ? MASTER_ONLY : SIGNED_IN_COMMUNITY.includes(className) ? SIGNED_IN : PUBLIC;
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

const NOBODY = {
  find: MASTER_ONLY, get: MASTER_ONLY, count: MASTER_ONLY, create: MASTER_ONLY,
  update: MASTER_ONLY, delete: MASTER_ONLY, addField: MASTER_ONLY, protectedFields: {},
};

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
    classLevelPermissions: NOBODY,
  },
  // The uids of deleted accounts (the row's id), never given to a new account.
  { className: RETIRED_UIDS_CLASS, fields: {}, classLevelPermissions: NOBODY },
  // Sessions come only from a sign-up or a sign-in with the password: a session made from another
  // session would pass for a fresh sign-in.
  { className: '_Session', fields: {}, classLevelPermissions: NOBODY },
  {
    className: '_User',
    fields: {},
    classLevelPermissions: {
      find: MASTER_ONLY, get: MASTER_ONLY, count: MASTER_ONLY, create: PUBLIC,
      update: PUBLIC, delete: PUBLIC, addField: MASTER_ONLY, protectedFields: { '*': ['email'] },
    },
  },
  { className: '_Role', fields: {}, classLevelPermissions: NOBODY },
  { className: '_Installation', fields: {}, classLevelPermissions: NOBODY },
];

module.exports = {
  definitions,
  strict: false,
  lockSchemas: true,
  deleteExtraFields: false,
  recreateModifiedFields: false,
};
