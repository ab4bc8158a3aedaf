'use strict';
module.exports = { FILES_CLASS: 'gh_files' };
