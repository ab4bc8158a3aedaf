'use strict';
// The kinds of file the program uploads (pictures and chat attachments), known by their first
// bytes: a name or a declared type says nothing about what a file is. Everything else is refused
// on upload, and a stored file is served as the kind its bytes show.

const KINDS = [
  { type: 'image/jpeg', extension: 'jpg', image: true, signatures: [Buffer.from([0xff, 0xd8, 0xff])] },
  { type: 'image/png', extension: 'png', image: true, signatures: [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])] },
  { type: 'image/gif', extension: 'gif', image: true, signatures: [Buffer.from('GIF87a'), Buffer.from('GIF89a')] },
  { type: 'application/pdf', extension: 'pdf', image: false, signatures: [Buffer.from('%PDF-')] },
];

// The kind of `bytes`, or null when they are none of the kinds above.
function kindOf(bytes) {
  return KINDS.find((kind) => kind.signatures.some((s) => bytes.length >= s.length && bytes.subarray(0, s.length).equals(s))) || null;
}

// The headers a stored file is served with. The files share their origin with the server's own
// pages, so nothing is ever taken for a page: the type comes from the bytes and may not be
// guessed again, the content runs in a sandbox, and what is not a picture is a download.
function servingHeaders(bytes, fileName) {
  const kind = kindOf(bytes);
  const headers = {
    'Content-Type': kind ? kind.type : 'application/octet-stream',
    'X-Content-Type-Options': 'nosniff',
    'Content-Security-Policy': 'sandbox',
    'Cache-Control': 'no-cache',
  };
  if (!kind || !kind.image) {
    const ascii = fileName.replace(/[^A-Za-z0-9._-]/g, '_');
    headers['Content-Disposition'] = `attachment; filename="${ascii}"; filename*=UTF-8''${encodeURIComponent(fileName)}`;
  }
  return headers;
}

module.exports = { kindOf, servingHeaders };
