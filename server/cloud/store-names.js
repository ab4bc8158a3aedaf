'use strict';
// Classes of the server's own bookkeeping, beside the document classes.
module.exports = { FILES_CLASS: 'gh_files', RETIRED_UIDS_CLASS: 'gh_retired_uids' };
