'use strict';
// The e-mail adapter: each mail becomes one .eml file in the outbox folder, as the embedded
// back end does it. A deployment with a mail server puts its own adapter in this one's place.

const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

function headerText(value) {
  return String(value).replace(/[\r\n]+/g, ' ');
}

class OutboxMailAdapter {
  constructor(options = {}) {
    if (!options.outboxDir) throw new Error('the mail adapter needs outboxDir');
    this.outboxDir = options.outboxDir;
    fs.mkdirSync(this.outboxDir, { recursive: true });
  }

  async sendMail({ to, subject, text }) {
    const name = `${Date.now()}-${crypto.randomBytes(6).toString('hex')}.eml`;
    const mail = [
      `To: ${headerText(to)}`,
      `Subject: ${headerText(subject)}`,
      `Date: ${new Date().toUTCString()}`,
      'MIME-Version: 1.0',
      'Content-Type: text/plain; charset=utf-8',
      '',
      text,
      '',
    ].join('\r\n');
    await fs.promises.writeFile(path.join(this.outboxDir, name), mail, { mode: 0o600 });
  }

  sendPasswordResetEmail({ link, appName, user }) {
    return this.sendMail({
      to: user.get('email'),
      subject: `Reset your ${appName} password`,
      text: `Someone asked to reset the password of your ${appName} account.\r\n\r\nTo choose a new password, open:\r\n${link}\r\n\r\nIf it was not you, ignore this mail; your password stays as it is.`,
    });
  }

  sendVerificationEmail({ link, appName, user }) {
    return this.sendMail({
      to: user.get('email'),
      subject: `Confirm your ${appName} e-mail address`,
      text: `To confirm your e-mail address, open:\r\n${link}`,
    });
  }
}

module.exports = OutboxMailAdapter;
