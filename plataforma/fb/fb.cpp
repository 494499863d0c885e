/*
 * Wraps Firebird's client interfaces in attachments, transactions, statements, procedures, blobs
 * and scripts that report failures as exceptions. The engine's folder is prepared once, before the
 * first call to the client. A statement is prepared on an open attachment within a transaction,
 * its values are converted and checked into an input message, and each fetched row lands in one
 * buffer that is decoded column by column. A failing engine call passes through a Status, which
 * copies the error, logs it and throws it. A database knows its transactions and rolls them back
 * before it detaches.
 */
#include "plataforma/fb/fb.h"
#include "plataforma/fb/cancel.h"
#include "plataforma/sistema/savefile.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>

#include <cerrno>
#include <unistd.h>

#ifndef TARVO_FIREBIRD_ROOT
#define TARVO_FIREBIRD_ROOT ""
#endif

namespace fb {

using namespace Firebird;

// ================================================================ errors

Error::Error(QString message, std::vector<intptr_t> statusVector, std::vector<long> codes, int sqlCode, QString sql,
             QString details)
    : std::runtime_error(message.toStdString()),
      message_(std::move(message)),
      details_(std::move(details)),
      sql_(std::move(sql)),
      status_(std::move(statusVector)),
      codes_(std::move(codes)),
      sqlCode_(sqlCode) {}

// Made without engine codes, so hasCode() is false for it and kind() gives Other; the parameter's
// name is what tells it apart.
Error Error::valueDoesNotFit(const QString &parameter, const QString &message, const QString &sql) {
    Error e(message, {}, {}, 0, sql);
    e.parameter_ = parameter;
    return e;
}

bool Error::hasCode(long code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }

// A status can carry several codes, so the order decides: a lock conflict wins over a lost
// connection, and both win over a full disk.
ErrorKind Error::kind() const {
    static const long lockCodes[] = {kLockConflict, kDeadlock, kUpdateConflict};
    static const long lostCodes[] = {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                                     isc_shutdown,      isc_att_shutdown, isc_conn_lost,     isc_net_server_shutdown,
                                     isc_shutinprog};
    for (long c : lockCodes)
        if (hasCode(c)) return ErrorKind::LockConflict;
    for (long c : lostCodes)
        if (hasCode(c)) return ErrorKind::LostConnection;
    // The stored vector is read as tag and value pairs, except a counted string, which takes three
    // entries; raise() writes it in that same shape. A used-up quota (EDQUOT) counts as a full
    // disk, as ENOSPC does.
    if (hasCode(isc_io_error) || hasCode(isc_io_write_err)) {
        // The operating system's reason travels as its own error number (a server
        // sends it too); its text is the last resort.
        for (size_t i = 0; i + 1 < status_.size() && status_[i] != isc_arg_end;
             i += status_[i] == isc_arg_cstring ? 3 : 2)
            if (status_[i] == isc_arg_unix && (status_[i + 1] == ENOSPC || status_[i + 1] == EDQUOT))
                return ErrorKind::DiskFull;
        if (details().contains(QLatin1String("No space left on device"))) return ErrorKind::DiskFull;
    }
    return ErrorKind::Other;
}

namespace {
// Rethrowing is the way to look inside an exception_ptr. An exception of another type gives false.
// The pointer must hold an exception, since rethrowing an empty one is undefined.
bool isKind(std::exception_ptr e, ErrorKind k) {
    try {
        std::rethrow_exception(e);
    } catch (const Error &x) {
        return x.kind() == k;
    } catch (...) {
        return false;
    }
}
}  // namespace

bool isLostConnection(std::exception_ptr e) { return isKind(e, ErrorKind::LostConnection); }

bool isDiskFull(std::exception_ptr e) { return isKind(e, ErrorKind::DiskFull); }

bool stopsEveryRun(std::exception_ptr e) { return isLostConnection(e) || isDiskFull(e); }

namespace {

// Kept inside a function so that it exists at its first use, whatever the order in which static
// objects of the program are built.
std::function<void(const Error &)> &errorLog() {
    static std::function<void(const Error &)> log;
    return log;
}

// A counter and not a flag, so that pauses can nest, and one per thread, so that a pause on one
// thread does not silence the errors of another.
thread_local int logPauses = 0;

// Reports the error to the log, then raises it. A failing log never hides the error.
[[noreturn]] void throwLogged(const Error &e) {
    // The pause is looked at here and not in logError(), so a direct call to logError() still
    // writes while a pause is on.
    if (logPauses == 0) logError(e);
    throw e;
}

// The engine's lines ("lock conflict on no wait transaction\n-deadlock\n...") as one.
QString oneLine(const QString &text) {
    // Each line loses its blanks and leading dashes, and empty ones are skipped: "lock conflict on
    // no wait transaction\n-deadlock" becomes "lock conflict on no wait transaction; deadlock".
    QStringList parts;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        while (line.startsWith(QLatin1Char('-'))) line = line.mid(1).trimmed();
        if (!line.isEmpty()) parts << line;
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace

void setErrorLog(std::function<void(const Error &)> log) { errorLog() = std::move(log); }

void logError(const Error &e) {
    if (!errorLog()) return;
    try {
        errorLog()(e);
    } catch (...) {
        // A log that cannot be written must not replace the error being reported.
    }
}

// The pause lasts as long as the object, which must be destroyed on the thread that made it
// because the counter belongs to the thread.
ErrorLogPause::ErrorLogPause() { ++logPauses; }
ErrorLogPause::~ErrorLogPause() { --logPauses; }

// ================================================================ environment

namespace {

// The first candidate with a plugins folder wins: the environment variable, then the path given at
// build time, then the usual install folders. An empty result means that none was found.
QString firebirdLibRoot() {
    QStringList candidates;
    const QByteArray fromEnv = qgetenv("TARVO_FIREBIRD_LIB");
    if (!fromEnv.isEmpty()) candidates << QString::fromLocal8Bit(fromEnv);
    candidates << QStringLiteral(TARVO_FIREBIRD_ROOT) << QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0")
               << QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0") << QStringLiteral("/usr/lib/firebird/3.0")
               << QStringLiteral("/opt/firebird");
    for (const QString &c : candidates)
        if (!c.isEmpty() && QFileInfo::exists(c + QStringLiteral("/plugins"))) return c;
    return {};
}

// True also when the file already had this content. It is then not rewritten, so processes that
// start later do not touch a file others are reading.
bool writeIfDifferent(const QString &path, const QByteArray &content) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.readAll() == content) return true;
    f.close();
    return sys::writeFileWhole(path, content).ok;
}

}  // namespace

void setupEmbedded() {
    static QMutex mutex;
    static bool done = false;
    QMutexLocker lock(&mutex);
    if (done) return;
    // Set before the work, so the set-up is tried once per process: each early return below leaves
    // the client with its own defaults, and a later call does not try again.
    done = true;
    // A FIREBIRD already set in the environment is respected and nothing is built.
    if (!qgetenv("FIREBIRD").isEmpty()) return;
    const QString lib = firebirdLibRoot();
    if (lib.isEmpty()) return;  // the client's own defaults; a server path still works

    QString root = QString::fromLocal8Bit(qgetenv("TARVO_FIREBIRD_ROOT"));
    // The user's number in the default folder's name gives each user of the machine a folder of
    // their own, which they can write to.
    if (root.isEmpty()) root = QDir::tempPath() + QStringLiteral("/tarvo-firebird-%1").arg(getuid());
    QDir().mkpath(root);
    // SuperClassic lets several processes open one database file with the embedded
    // engine; every Tarvo process uses this same configuration.
    const QByteArray conf =
        "# Tarvo: embedded engine shared between processes\n"
        "ServerMode = SuperClassic\n";
    // Without its configuration the folder is not offered to the engine: FIREBIRD stays unset.
    if (!writeIfDifferent(root + QStringLiteral("/firebird.conf"), conf)) return;
    // The character-set module must lie in the root's own intl folder as a real
    // file: the engine does not find its character sets through a link.
    {
        const QString intlFrom = lib + QStringLiteral("/intl");
        const QString intlTo = root + QStringLiteral("/intl");
        QFileInfo ii(intlTo);
        // An intl that is itself a link is replaced by a real folder; removing a link leaves its
        // target untouched.
        if (ii.isSymLink()) QFile::remove(intlTo);
        QDir().mkpath(intlTo);
        for (const QFileInfo &f : QDir(intlFrom).entryInfoList(QDir::Files)) {
            const QString to = intlTo + QLatin1Char('/') + f.fileName();
            const QFileInfo ti(to);
            // A real file of the same size as its source counts as already copied; a link, or a
            // file of another size, is replaced.
            if (ti.exists() && !ti.isSymLink() && ti.size() == QFileInfo(f.canonicalFilePath()).size()) continue;
            // Copied under a name with the process number and then renamed, so that another
            // process starting at the same time does not find a half-written module. QFile::rename
            // does not overwrite, hence the removal just before it.
            const QString tmp = to + QStringLiteral(".%1").arg(getpid());
            QFile::remove(tmp);
            if (QFile::copy(f.canonicalFilePath(), tmp)) {
                QFile::remove(to);
                QFile::rename(tmp, to);
            }
        }
    }
    // These may be links, unlike the character sets. An entry the installation lacks is skipped, a
    // link that already leads to the right place is kept, and one that leads elsewhere, as after a
    // change of installation, is made again.
    for (const char *name : {"plugins", "firebird.msg", "plugins.conf", "UDF", "lib"}) {
        const QString target = lib + QLatin1Char('/') + QLatin1String(name);
        const QString link = root + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(target)) continue;
        QFileInfo li(link);
        if (li.isSymLink() && li.symLinkTarget() == QFileInfo(target).canonicalFilePath()) continue;
        if (li.isSymLink() || li.exists()) QFile::remove(link);
        QFile::link(target, link);
    }
    // Set last, once the folder is filled, because the client takes its root folder from this
    // variable.
    qputenv("FIREBIRD", QFile::encodeName(root));
}

// ================================================================ engine access

namespace {

// The set-up has to come before the first call into the client, which reads FIREBIRD when it
// starts. The static's initialiser runs once even when several threads arrive together.
IMaster *master() {
    static IMaster *m = [] {
        setupEmbedded();
        return fb_get_master_interface();
    }();
    return m;
}

IUtil *util() { return master()->getUtilInterface(); }

QTextCodec *codecForCharset(const QString &cs);
// The engine writes the texts of a status (a trigger's exception among them) in
// the attachment's character set; without a database known, in the default one.
QTextCodec *statusCodec(const Database *db);

// Collects an error from a status and throws it.
[[noreturn]] void raise(IStatus *st, const QString &sql, QTextCodec *codec) {
    // The engine's text is cut to this buffer. It is decoded with the attachment's codec, so that
    // accents in a trigger's message come out right.
    char buf[4096];
    util()->formatStatus(buf, sizeof buf, st);
    const QString details = (codec ? codec : codecForCharset(QString()))->toUnicode(buf).trimmed();
    const intptr_t *v = st->getErrors();
    std::vector<intptr_t> vec;
    std::vector<long> codes;
    // Copies the engine's vector so that it outlives the status. Numbers are kept and text
    // pointers become 0, since the strings belong to the status: {gds, code, string, pointer, end}
    // is stored as {gds, code, string, 0, end}, with the code also added to codes.
    for (const intptr_t *p = v; p && *p != isc_arg_end;) {
        const intptr_t arg = *p++;
        vec.push_back(arg);
        switch (arg) {
            case isc_arg_gds:
                codes.push_back(long(*p));
                vec.push_back(*p++);
                break;
            case isc_arg_cstring:
                vec.push_back(*p++);
                vec.push_back(0);  // the text lives in the message; no pointer kept
                p++;
                break;
            case isc_arg_string:
            case isc_arg_interpreted:
            case isc_arg_sql_state:
                vec.push_back(0);
                p++;
                break;
            default:
                vec.push_back(*p++);
                break;
        }
    }
    vec.push_back(isc_arg_end);
    // Taken from the engine's own vector, while the status that owns it is still alive.
    const int sqlCode = int(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(v)));
    throwLogged(Error(oneLine(details), std::move(vec), std::move(codes), sqlCode, sql, details));
}

// A status wrapper that throws our Error after a failing call.
struct Status {
    // The wrapper is built on st, so st has to be declared before it: members are initialised in
    // that order.
    IStatus *st = master()->getStatus();
    CheckStatusWrapper w{st};
    QTextCodec *codec = nullptr;
    Status() = default;
    explicit Status(const Database *db) : codec(statusCodec(db)) {}
    // Disposed of also when check() throws, which is fine because the Error holds its own copies
    // by then.
    ~Status() { st->dispose(); }
    // Lets a Status be passed as &st to the engine's calls, which expect a pointer to the wrapper.
    CheckStatusWrapper *operator&() { return &w; }
    void check(const QString &sql = {}) {
        // Warnings alone do not throw; the error bit decides.
        if (w.getState() & IStatus::STATE_ERRORS) {
            raise(st, sql, codec);
        }
    }
    // Forgets the last error. Needed where one Status serves several calls, as in fetch() and
    // release(), so that an old error is not taken for a new one.
    void clear() { w.init(); }
};

// Turns the engine's name of a character set into Qt's: WIN1251 gives Windows-1251 and ISO8859_2
// gives ISO-8859-2. NONE, an empty name and a set without codec are read as Windows-1252.
QTextCodec *codecForCharset(const QString &cs) {
    const QString u = cs.trimmed().toUpper();
    QTextCodec *c = nullptr;
    if (u.isEmpty() || u == QLatin1String("NONE") || u == QLatin1String("WIN1252"))
        c = QTextCodec::codecForName("Windows-1252");
    else if (u == QLatin1String("ISO8859_1"))
        c = QTextCodec::codecForName("ISO-8859-1");
    else if (u == QLatin1String("UTF8") || u == QLatin1String("UNICODE_FSS"))
        c = QTextCodec::codecForName("UTF-8");
    else if (u.startsWith(QLatin1String("WIN")))
        c = QTextCodec::codecForName(("Windows-" + u.mid(3)).toLatin1());
    else if (u.startsWith(QLatin1String("ISO8859_")))
        c = QTextCodec::codecForName(("ISO-8859-" + u.mid(8)).toLatin1());
    if (!c) c = QTextCodec::codecForName("Windows-1252");
    return c;
}

// Byte-to-character table of a single-byte code page, taken once from its codec:
// the codec's own per-call set-up costs more than the text it decodes, and a
// fetch decodes every text column of every row. Null for multi-byte sets.
using DecodeTable = std::array<char16_t, 256>;

// The answer is kept per codec, a null one included, so the test below runs once for each. Entries
// are not removed and each table is held by pointer, so the address returned stays valid when the
// hash grows. The lock is there because attachments may be opened on several threads.
const DecodeTable *decodeTableFor(QTextCodec *codec) {
    static QMutex mutex;
    static QHash<QTextCodec *, std::shared_ptr<const DecodeTable>> tables;
    QMutexLocker lock(&mutex);
    const auto it = tables.constFind(codec);
    if (it != tables.constEnd()) return it->get();
    auto table = std::make_shared<DecodeTable>();
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b) all[b] = char(b);
    // A single-byte set decodes every byte alone into one character, and every
    // pair of bytes into those two characters (no byte starts a sequence).
    bool single = true;
    // First test: each byte alone must give exactly one character, which becomes its entry in the
    // table.
    for (int b = 0; single && b < 256; ++b) {
        const QString one = codec->toUnicode(all.constData() + b, 1);
        single = one.size() == 1;
        if (single) (*table)[size_t(b)] = one.at(0).unicode();
    }
    // Second test, for sets whose high bytes start a sequence: first bytes 0x80 to 0xFF with
    // second bytes 0x21 to 0xFF, 128 x 223 = 28544 pairs decoded in one go. One character less
    // than bytes, or one that differs from the table, means the set is not single-byte.
    QByteArray pairs;
    for (int a = 0x80; single && a < 256; ++a)
        for (int b = 0x21; b < 256; ++b) pairs.append(char(a)).append(char(b));
    const QString decoded = single ? codec->toUnicode(pairs) : QString();
    single = single && decoded.size() == pairs.size();
    for (qsizetype i = 0; single && i < pairs.size(); ++i)
        single = decoded.at(i).unicode() == (*table)[static_cast<unsigned char>(pairs.at(i))];
    if (!single) table.reset();
    return tables.insert(codec, table)->get();
}

}  // namespace

// ================================================================ database

struct Transaction::Handle {
    ITransaction *tra = nullptr;
};

// What an open connection holds. Its presence in Database::att_ is what isConnected() tests; the
// codec and the table belong to shared stores and are not freed with it.
struct Attachment {
    IAttachment *att = nullptr;
    QTextCodec *codec = nullptr;
    const DecodeTable *table = nullptr;  // for a single-byte codec
};

namespace {
QTextCodec *statusCodec(const Database *db) {
    if (!db) return codecForCharset(QString());
    // While open() runs there is no attachment yet, so a failed connection is decoded with the
    // character set set on the database.
    if (const Attachment *a = db->handles(); a && a->codec) return a->codec;
    return codecForCharset(db->charset());
}
}  // namespace

Database::Database() = default;

Database::~Database() {
    try {
        detach();
    } catch (...) {
        // A destructor must not throw; a detach that fails leaves nothing to undo.
    }
    // A transaction may outlive its database; without this its destructor would unregister itself
    // from an object already gone.
    for (Transaction *t : transactions_) t->db_ = nullptr;
}

namespace {

// Builds the connection's parameter block, which the caller disposes of. An empty user or password
// is left out instead of being sent empty. Without a character set the connection uses NONE, where
// the engine does not translate texts and the codec here does the conversion. A new database gets
// SQL dialect 1, the dialect in which statements are sent.
IXpbBuilder *makeDpb(Status &st, const QString &user, const QString &password, const QString &charset, bool creating,
                     int pageSize) {
    IXpbBuilder *dpb = util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check();
    if (!user.isEmpty()) dpb->insertString(&st, isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty()) dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(&st, isc_dpb_lc_ctype, charset.isEmpty() ? "NONE" : charset.toUpper().toLatin1().constData());
    if (creating) {
        dpb->insertInt(&st, isc_dpb_sql_dialect, 1);
        dpb->insertInt(&st, isc_dpb_page_size, pageSize);
        dpb->insertString(&st, isc_dpb_set_db_charset, "NONE");
    }
    st.check();
    return dpb;
}

}  // namespace

namespace {
std::function<void()> &attachHook() {
    static std::function<void()> hook;
    return hook;
}
void runAttachHook() {
    if (attachHook()) attachHook()();
}
}  // namespace

void setAttachHook(std::function<void()> hook) { attachHook() = std::move(hook); }

void Database::attach(const QString &user, const QString &password) { open(user, password, false, 0); }

void Database::create(const QString &user, const QString &password, int pageSize) {
    open(user, password, true, pageSize);
}

void Database::open(const QString &user, const QString &password, bool creating, int pageSize) {
    // Opening an open database first closes the old connection, and with it rolls back what its
    // transactions had not committed.
    if (isConnected()) detach();
    Status st(this);
    IXpbBuilder *dpb = makeDpb(st, user, password, charset_, creating, pageSize);
    IProvider *prov = master()->getDispatcher();
    const QByteArray path = QFile::encodeName(path_);
    IAttachment *a = creating
                         ? prov->createDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
                         : prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    prov->release();
    // Runs before the check, so the hook is called after a failed attempt too.
    runAttachHook();
    st.check();
    // The attachment is recorded after the check, so a failed attempt leaves the database
    // disconnected.
    att_ = std::make_unique<Attachment>();
    att_->att = a;
    att_->codec = codecForCharset(charset_);
    // Null for a multi-byte set; decodeInto() then goes through the codec.
    att_->table = decodeTableFor(att_->codec);
}

void Database::detach() {
    if (!att_) return;
    // The bound transactions first: what none of them committed is rolled back.
    const auto trs = transactions_;
    // Walks a copy of the list. The transactions stay registered with the database and can be
    // started again after it is opened anew.
    for (Transaction *t : trs) {
        try {
            t->stopOnDetach();
        } catch (...) {
            // The attachment goes away next: what a transaction could not stop is rolled back with it.
        }
    }
    Status st;
    att_->att->detach(&st);
    // A detach that succeeds also gives back the interface; after a failed one the reference is
    // still ours and is released here.
    if (st.w.getState() & IStatus::STATE_ERRORS) {
        st.clear();
        att_->att->release();
    }
    att_.reset();
    // The cached descriptions belong to the database just left; the next one opened may have other
    // columns.
    columns_.clear();
}

bool Database::isConnected() const { return att_ && att_->att; }

// Uses a status of its own, as the other thread's is in use by its running call. The engine's
// answer is not checked. The attachment must stay open during the call, because its handle is read
// without a lock.
void cancelOperation(Database &base) {
    Attachment *a = base.handles();
    if (!a || !a->att) return;
    Status st(&base);
    a->att->cancelOperation(&st, fb_cancel_raise);
}

void Database::executeImmediate(const QString &sql) {
    // A transaction of its own, so the statement is stored when this returns. A failure of the
    // statement or of the commit rolls it back and reaches the caller.
    Transaction tr(this);
    tr.start();
    try {
        executeImmediate(sql, tr);
        tr.commit();
    } catch (...) {
        try {
            tr.rollback();
        } catch (...) {
            // The statement's own error is the one to raise; the rollback's would hide it.
        }
        throw;
    }
}

// Runs within the caller's transaction, started here if needed, and leaves the commit to the
// caller. The text is not searched for named parameters, so the colons in a procedure's body reach
// the engine as they are.
void Database::executeImmediate(const QString &sql, Transaction &tr) {
    if (!isConnected()) throw Error(QStringLiteral("La base de datos no está conectada."));
    tr.ensureStarted();
    QByteArray text;
    if (const QString why = encodeChecked(sql, text); !why.isEmpty())
        throwLogged(Error(QStringLiteral("No se puede enviar la sentencia: %1.").arg(why), {}, {}, 0, sql));
    Status st(this);
    // The 1 is the SQL dialect; the null pointers stand for the absent input and output messages.
    att_->att->execute(&st, tr.handle()->tra, unsigned(text.size()), text.constData(), 1, nullptr, nullptr, nullptr,
                       nullptr);
    st.check(sql);
}

// Does not report characters that the set lacks; encodeChecked() does.
QByteArray Database::encode(const QString &text) const {
    QTextCodec *c = att_ ? att_->codec : codecForCharset(charset_);
    return c->fromUnicode(text);
}

namespace {

// The first character of text that does not come back from its bytes, as the
// messages name it; empty when the round trip gives the text again.
QString lackingCharacter(QTextCodec *c, const QString &text, const QByteArray &bytes) {
    // Every character set the connections use holds ASCII as it is.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x80; })) return {};
    // The whole text is compared first, and it is taken apart below just when something was lost.
    if (c->toUnicode(bytes) == text) return {};
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character in two units and is tested as one, since a half alone
        // does not survive the trip.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        // In ISO-8859-1 the euro sign fails here and is named «€» (U+20AC); shorter codes are
        // filled with zeros to four digits, as in U+0141.
        if (c->toUnicode(c->fromUnicode(one)) != one) {
            const char32_t code = n == 2 ? QChar::surrogateToUcs4(one.at(0), one.at(1)) : one.at(0).unicode();
            return QStringLiteral("el carácter «%1» (U+%2)")
                .arg(one, QString::number(code, 16).toUpper().rightJustified(4, u'0'));
        }
        i += n;
    }
    // Reached when each character survives alone but the whole text did not; the message then
    // shows the start of the text.
    return QStringLiteral("un carácter de «%1»").arg(text.left(40));
}

}  // namespace

// Returns the reason in words, to be placed inside a longer message, and nothing when the text
// fits. The bytes are filled in both cases, so the result must be looked at before they are used.
QString Database::encodeChecked(const QString &text, QByteArray &bytes) const {
    QTextCodec *c = att_ ? att_->codec : codecForCharset(charset_);
    bytes = c->fromUnicode(text);
    const QString bad = lackingCharacter(c, text, bytes);
    if (bad.isEmpty()) return {};
    return QStringLiteral("%1 no existe en el juego de caracteres de la base de datos (%2)")
        .arg(bad, QString::fromLatin1(c->name()));
}

QString Database::decode(const char *data, int len) const {
    QString out;
    decodeInto(out, data, len);
    return out;
}

void Database::decodeInto(QString &out, const char *data, int len) const {
    // Most text is plain ASCII, the same in every single-byte code page.
    bool ascii = true;
    int i = 0;
    // Tests eight bytes at once: the mask keeps the top bit of each, and any bit left means a byte
    // of 0x80 or more. The loop after it looks at the remaining bytes, up to seven.
    for (; ascii && i + 8 <= len; i += 8) {
        quint64 w;
        std::memcpy(&w, data + i, 8);
        ascii = (w & 0x8080808080808080ULL) == 0;
    }
    for (; ascii && i < len; ++i) ascii = static_cast<unsigned char>(data[i]) < 0x80;
    const DecodeTable *table = nullptr;
    if (!ascii) {
        QTextCodec *c = att_ ? att_->codec : codecForCharset(charset_);
        table = att_ ? att_->table : decodeTableFor(c);
        // A multi-byte set: the number of characters is not known from the number of bytes, so the
        // codec builds the text.
        if (!table) {
            out = c->toUnicode(data, len);
            return;
        }
    }
    // From a non-null pointer this gives an empty text that is not null, so an empty column stays
    // different from a null one.
    if (len == 0) {
        out = QString::fromLatin1(data, 0);
        return;
    }
    // Written over in place only when nobody else holds it: a shared or too
    // small buffer gives way to a new one.
    if (!out.isDetached() || out.capacity() < len)
        out = QString(len, Qt::Uninitialized);
    else
        out.resize(len);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    if (ascii)
        for (int k = 0; k < len; ++k) o[k] = static_cast<unsigned char>(data[k]);
    else
        for (int k = 0; k < len; ++k) o[k] = (*table)[static_cast<unsigned char>(data[k])];
}

// Adding a transaction twice has no effect; a second entry would make the database stop it twice
// when it detaches.
void Database::registerTransaction(Transaction *t) {
    if (std::find(transactions_.begin(), transactions_.end(), t) == transactions_.end()) transactions_.push_back(t);
}

void Database::unregisterTransaction(Transaction *t) {
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), t), transactions_.end());
}

// ================================================================ transactions

namespace {
// Counts the starts and ends of transactions tried on this thread. It goes up just before the
// engine is called, so an attempt that fails counts as well. The retaining forms count as ends.
thread_local long long limitesTransaccion = 0;
}  // namespace

long long transactionBoundariesOnThisThread() { return limitesTransaccion; }

namespace {
ITransaction *traOf(const Transaction &t) { return t.handle() ? t.handle()->tra : nullptr; }
// The usual way to reach the engine's attachment: it throws when there is no open database, so
// callers can use the result directly.
IAttachment *attOf(const Database *db) {
    if (!db || !db->isConnected()) throw Error(QStringLiteral("La base de datos no está conectada."));
    return db->handles()->att;
}
}  // namespace

Transaction::Transaction(Database *db, TransactionParams p) : params_(p) { setDatabase(db); }

Transaction::~Transaction() {
    // The rollback comes first because it still needs the database; what was not committed is lost
    // when the object goes.
    rollbackQuietly();
    if (db_) db_->unregisterTransaction(this);
}

// An active transaction cannot change database, as its handle belongs to the old attachment. The
// registration moves along, so that each database stops its own transactions.
void Transaction::setDatabase(Database *db) {
    if (db_ == db) return;
    if (isActive()) throw Error(QStringLiteral("No se puede cambiar la base de datos de una transacción activa."));
    if (db_) db_->unregisterTransaction(this);
    db_ = db;
    if (db_) db_->registerTransaction(this);
}

// The mutex is recursive because isActive(), called with the lock held, takes it again.
void Transaction::start() {
    std::lock_guard<std::recursive_mutex> g(m_);
    if (isActive()) throw Error(QStringLiteral("La transacción ya está activa."));
    IAttachment *att = attOf(db_);
    Status st(db_);
    IXpbBuilder *tpb = util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    st.check();
    tpb->insertTag(&st, params_.readOnly ? isc_tpb_read : isc_tpb_write);
    // Whether record versions are read is a choice of read committed alone; the other two levels
    // take no such tag.
    switch (params_.isolation) {
        case Isolation::ReadCommitted:
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, params_.recVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
            break;
        case Isolation::Concurrency:
            tpb->insertTag(&st, isc_tpb_concurrency);
            break;
        case Isolation::Consistency:
            tpb->insertTag(&st, isc_tpb_consistency);
            break;
    }
    // A lock timeout makes sense just when waiting. With 0 none is sent and the engine waits
    // without a limit of ours.
    if (params_.wait) {
        tpb->insertTag(&st, isc_tpb_wait);
        if (params_.lockTimeout > 0) tpb->insertInt(&st, isc_tpb_lock_timeout, params_.lockTimeout);
    } else {
        tpb->insertTag(&st, isc_tpb_nowait);
    }
    st.check();
    ++limitesTransaccion;
    ITransaction *tra = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    // Disposed of before the check, which may throw.
    tpb->dispose();
    st.check();
    // The handle is made after the check, so a failed start leaves the transaction inactive and it
    // can be tried again.
    h_ = std::make_unique<Handle>();
    h_->tra = tra;
}

bool Transaction::isActive() const {
    std::lock_guard<std::recursive_mutex> g(m_);
    return h_ && h_->tra;
}

// Starts the transaction on its first use unless automatic starts are turned off, in which case
// the caller gets an error. One started here stays open until somebody ends it.
void Transaction::ensureStarted() {
    if (isActive()) return;
    if (!allowAutoStart_) throw Error(QStringLiteral("La transacción no está activa."));
    start();
}

// The one place where a transaction ends. When the engine refuses, for instance a commit, the
// handle is kept and the transaction stays active, so the caller can still roll it back.
void Transaction::apply(EndAction a) {
    std::lock_guard<std::recursive_mutex> g(m_);
    if (!isActive()) throw Error(QStringLiteral("La transacción no está activa."));
    ++limitesTransaccion;
    Status st(db_);
    try {
        switch (a) {
            case EndAction::Commit:
                h_->tra->commit(&st);
                st.check();
                // A successful commit or rollback also gives back the engine's interface, so the
                // holder is dropped without releasing it.
                h_.reset();
                break;
            case EndAction::Rollback:
                h_->tra->rollback(&st);
                st.check();
                h_.reset();
                break;
            case EndAction::CommitRetaining:
                // The retaining forms leave the handle in place: the transaction goes on, active,
                // with the same context.
                h_->tra->commitRetaining(&st);
                st.check();
                break;
            case EndAction::RollbackRetaining:
                h_->tra->rollbackRetaining(&st);
                st.check();
                break;
        }
    } catch (const Error &e) {
        // The connection went and the transaction with it: only the handle is left.
        if (e.kind() == ErrorKind::LostConnection && h_) {
            // The commit or rollback failed, so the interface is still ours and has to be released
            // before the holder goes.
            h_->tra->release();
            h_.reset();
        }
        throw;
    }
}

void Transaction::commit() { apply(EndAction::Commit); }
void Transaction::commitRetaining() { apply(EndAction::CommitRetaining); }
void Transaction::rollback() { apply(EndAction::Rollback); }
void Transaction::rollbackRetaining() { apply(EndAction::RollbackRetaining); }
// Ends with the action configured for this transaction, unlike a detach or the destructor, which
// roll back.
void Transaction::end() { apply(defaultAction_); }

void Transaction::stopOnDetach() {
    // Never a commit: whatever was not committed explicitly goes, so that a
    // forced end or a lost connection cannot store half a unit.
    rollbackQuietly();
}

// For destructors and detaching, where an exception would do harm. After it the transaction is
// inactive, whatever the engine answered. apply() may already have dropped the handle on a lost
// connection, hence the test before the release.
void Transaction::rollbackQuietly() {
    std::lock_guard<std::recursive_mutex> g(m_);
    if (!isActive()) return;
    try {
        apply(EndAction::Rollback);
    } catch (...) {
        // A lost connection takes the transaction with it: only the handle is left.
        if (h_ && h_->tra) h_->tra->release();
        h_.reset();
    }
}

// ================================================================ parameters

namespace {

// Both kinds are passed over when looking for markers and terminators; they are told apart because
// splitScript() keeps literals and may drop comments.
enum class Span { None, Literal, Comment };

// When a quoted literal ('...' or "...", both strings in dialect 1, a doubled quote
// inside) or a comment (-- to the end of the line, /* */) starts at i, returns its
// kind and sets end past it.
Span literalOrComment(const QString &text, int i, int &end) {
    // For 'it''s' starting at 0, the quotes at 3 and 4 are a doubled one and are skipped together,
    // the quote at 6 closes it and end is 7. A literal or comment that is never closed reaches the
    // end of the text.
    const int n = int(text.size());
    const QChar c = text[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        int j = i + 1;
        while (j < n) {
            if (text[j] == c) {
                if (j + 1 < n && text[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        end = std::min(j + 1, n);
        return Span::Literal;
    }
    if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
        // The line break is left outside the comment, so the words before and after it stay apart.
        end = int(text.indexOf(QLatin1Char('\n'), i));
        if (end < 0) end = n;
        return Span::Comment;
    }
    if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
        end = int(text.indexOf(QLatin1String("*/"), i + 2));
        end = end < 0 ? n : end + 2;
        return Span::Comment;
    }
    return Span::None;
}

}  // namespace

// Replaces each :NAME by the engine's ? and records the names by position. "X = :id AND Y = ?"
// gives "X = ? AND Y = ?" with the names ID and an empty one. A name used twice is recorded twice.
ParsedSql parseNamedParams(const QString &sql) {
    ParsedSql out;
    out.sql.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    auto isNameStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    while (i < n) {
        const QChar c = sql[i];
        int end = 0;
        // Copied whole, so that a colon or question mark inside a literal or comment is not taken
        // for a marker. A colon not followed by a letter or underscore is copied too.
        if (literalOrComment(sql, i, end) != Span::None) {
            out.sql += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            out.sql += QLatin1Char('?');
            i = j;
        } else if (c == QLatin1Char('?')) {
            // A plain ? takes a place without a name, which keeps the names in step with the
            // engine's positions.
            out.names << QString();
            out.sql += c;
            ++i;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

// ================================================================ statements

namespace {

// The engine stores exact decimals as integers with a negative scale, so the scale tells a Numeric
// from a plain integer. Blob subtype 1 is text.
FieldType fieldTypeOf(unsigned t, int sub, int scale) {
    switch (t) {
        case SQL_SHORT:
            return scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
        case SQL_LONG:
            return scale < 0 ? FieldType::Numeric : FieldType::Integer;
        case SQL_INT64:
            return scale < 0 ? FieldType::Numeric : FieldType::BigInt;
        case SQL_FLOAT:
            return FieldType::Float;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return FieldType::Double;
        case SQL_TEXT:
            return FieldType::Char;
        case SQL_VARYING:
            return FieldType::VarChar;
        case SQL_TIMESTAMP:
            return FieldType::Timestamp;
        case SQL_TYPE_DATE:
            return FieldType::Date;
        case SQL_TYPE_TIME:
            return FieldType::Time;
        case SQL_BLOB:
            return sub == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
        case SQL_BOOLEAN:
            return FieldType::Boolean;
        default:
            return FieldType::Unknown;
    }
}

// The numbers are the engine's character set ids. The engine gives a column's length in bytes: 40
// bytes in UTF8 are 10 characters.
int bytesPerCharacter(int charset) {
    switch (charset) {
        case 3:
            return 3;  // UNICODE_FSS
        case 4:
        case 68:
            return 4;  // UTF8, GB18030
        case 5:
        case 6:
        case 44:
        case 56:
        case 57:
        case 64:
            return 2;  // SJIS, EUCJ, KSC, GB, GBK, CP943C
        default:
            return 1;
    }
}

// Copies the engine's metadata into plain columns, so they can be used without further calls. The
// offsets say where each value and its null indicator lie in a message of this same metadata.
std::vector<Column> describe(IMessageMetadata *meta) {
    std::vector<Column> cols;
    if (!meta) return cols;
    Status st;
    const unsigned n = meta->getCount(&st);
    st.check();
    cols.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.alias = QString::fromUtf8(meta->getAlias(&st, i));
        c.relation = QString::fromUtf8(meta->getRelation(&st, i));
        c.field = QString::fromUtf8(meta->getField(&st, i));
        // The lowest bit of the type says that the column can be null; it is removed so that the
        // type can be compared with the SQL_ constants.
        c.sqlType = int(meta->getType(&st, i) & ~1u);
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = int(meta->getLength(&st, i));
        c.charset = int(meta->getCharSet(&st, i));
        c.nullable = meta->isNullable(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        st.check();
        c.type = fieldTypeOf(unsigned(c.sqlType), c.subType, c.scale);
        if (c.sqlType == SQL_TEXT || c.sqlType == SQL_VARYING) c.characters = c.length / bytesPerCharacter(c.charset);
        // A column without an alias can still be looked up by its field's name.
        if (c.alias.isEmpty()) c.alias = c.field;
        cols.push_back(std::move(c));
    }
    return cols;
}

// Days between the engine's date origin (17/11/1858) and the Julian day 0.
constexpr qint64 kIscDateOffset = 2400001;

ISC_TIMESTAMP toTimestamp(const QDateTime &dt) {
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kIscDateOffset);
    const QTime t = dt.time();
    // The engine counts ten-thousandths of a second since midnight: 12:30:15.250 is 45015 seconds,
    // which gives 450152500.
    ts.timestamp_time = ISC_TIME(((t.hour() * 60 + t.minute()) * 60 + t.second()) * 10000 + t.msec() * 10);
    return ts;
}

// The reverse of the sum in toTimestamp(). QTime stops at milliseconds, so the last digit of the
// fraction is dropped.
QTime toQTime(ISC_TIME t) {
    const unsigned frac = t % 10000;
    unsigned s = t / 10000;
    return QTime(int(s / 3600), int((s / 60) % 60), int(s % 60), int(frac / 10));
}

QDate toQDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + kIscDateOffset); }

// A date column reads as local midnight of its day. Building a local QDateTime asks
// the C library for the zone's offset, which re-reads the zone file each time: that
// made a date cost more than all other columns of a row together. A day's midnight
// does not change while the program runs, so each thread keeps the ones it built.
QDateTime localMidnight(ISC_DATE d) {
    thread_local QHash<ISC_DATE, QDateTime> cache;
    const auto it = cache.constFind(d);
    if (it != cache.constEnd()) return *it;
    if (cache.size() >= 16384) cache.clear();  // bounded: a scan over centuries stays small
    return *cache.insert(d, QDateTime(toQDate(d), QTime(0, 0)));
}

const double kPow10[] = {1,    10,   100,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

double scaled(qint64 v, int scale) {
    if (scale >= 0) return double(v);
    // With scale -2 the stored 12345 reads as 123.45. The exponent is held at 18, the last entry
    // of kPow10.
    return double(v) / kPow10[std::min(-scale, 18)];
}

qint64 unscaled(double v, int scale) {
    const double f = scale < 0 ? kPow10[std::min(-scale, 18)] : 1.0;
    // Rounded, not cut: 1.15 times 100 is a little under 115 in binary, and cutting would store
    // 114.
    return qint64(std::llround(v * f));
}

// Texts may use a decimal comma: "12,5" gives 12.5. Thousands separators are not understood:
// "1.234,5" turns into "1.234.5", which is refused.
bool toDouble(const QVariant &v, double &out) {
    bool ok = true;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        out = s.toDouble(&ok);
    } else if (v.typeId() == QMetaType::Bool) {
        out = v.toBool() ? 1 : 0;
    } else {
        out = v.toDouble(&ok);
    }
    return ok;
}

}  // namespace

// What a prepared statement owns: the engine's handles, the descriptions, the values to send, the
// buffer of the current row and the stores of repeated values. The handles are raw pointers that
// release() gives back.
struct Statement::Impl {
    IStatement *stmt = nullptr;
    IResultSet *rs = nullptr;
    IMessageMetadata *inMeta = nullptr;  // as prepared
    IMessageMetadata *outMeta = nullptr;
    std::vector<Column> inCols;
    std::vector<Column> outCols;
    // What reading a column needs of it, packed: a row reads them all in turn.
    struct Slot {
        int sqlType, subType, scale, length, charset;
        unsigned offset, nullOffset;
    };
    std::vector<Slot> packed;
    QVector<QVariant> params;
    std::vector<unsigned char> outBuf;
    QHash<QString, int> colIndex;
    // Its codec is set by prepare(), as it is made before the attachment is known.
    Status fetchStatus;  // one for every row of a cursor, not one made per row
    // Texts that repeat share one string instead of being decoded and
    // allocated again, so that the rows a dataset caches hold each of them
    // once: the previous row's value of the column (a contract's name on each
    // of its due dates), and a few recent values found by their bytes (a town,
    // a type's code, a customer's name that comes back). A column whose values
    // hardly repeat (a name per row) stops looking after its first rows and
    // costs its decoding only.
    struct TextSlot {
        std::string bytes;
        QString text;
        bool valid = false;
        // Compares the bytes as they came from the engine, so that a repeated text is recognised
        // without decoding it.
        bool holds(const char *data, int len) const {
            return valid && bytes.size() == size_t(len) && sameBytes(bytes.data(), data, size_t(len));
        }
        // Short texts mostly: compared in place, eight bytes at a time.
        static bool sameBytes(const char *a, const char *b, size_t n) {
            for (; n >= 8; a += 8, b += 8, n -= 8) {
                quint64 x, y;
                std::memcpy(&x, a, 8);
                std::memcpy(&y, b, 8);
                if (x != y) return false;
            }
            for (; n > 0; --n)
                if (*a++ != *b++) return false;
            return true;
        }
        const QString &take(const char *data, int len, QString decoded) {
            bytes.assign(data, size_t(len));
            text = std::move(decoded);
            valid = true;
            return text;
        }
    };
    // last points into own or into recent, so it has to be moved before recent is freed. While the
    // column looks, own is used for texts too long to be shared.
    struct TextColumn {
        static constexpr int kSlots = 64;    // a power of two
        static constexpr int kTrial = 512;   // lookups before a column is judged
        TextSlot own;                        // the previous value, once the column stopped looking
        TextSlot *last = nullptr;            // the previous row's value
        std::unique_ptr<TextSlot[]> recent;  // while the column looks
        int lookups = 0;
        int hits = 0;
        bool looking = true;
    };
    std::vector<TextColumn> texts;
    static constexpr int kSharedTextLength = 128;

    static size_t hashBytes(const char *data, int len) {
        // The length goes in first, and the final shift folds the high bits into the low ones,
        // because just the lowest six choose the slot.
        quint64 h = quint64(len) * 0x9E3779B97F4A7C15ULL;
        int i = 0;
        for (; i + 8 <= len; i += 8) {
            quint64 w;
            std::memcpy(&w, data + i, 8);
            h = (h ^ w) * 0x100000001B3ULL;
            h ^= h >> 29;
        }
        for (; i < len; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 0x100000001B3ULL;
        return size_t(h ^ (h >> 32));
    }

    // The reference returned belongs to one of the column's slots and can change with the next
    // text read for that column.
    const QString &text(const Database &db, size_t column, const char *data, int len) {
        TextColumn &c = texts[column];
        if (c.last && c.last->holds(data, len)) return c.last->text;
        // Long texts are compared with the previous row's alone and take no slot among the recent
        // ones.
        if (!c.looking || len > kSharedTextLength) {
            c.last = &c.own;
            return c.own.take(data, len, db.decode(data, len));
        }
        if (!c.recent) c.recent = std::make_unique<TextSlot[]>(TextColumn::kSlots);
        // Each text has one possible slot; a different text that falls in the same one takes its
        // place. That costs a new decoding, not a wrong value, since the bytes are compared.
        TextSlot &s = c.recent[hashBytes(data, len) & (TextColumn::kSlots - 1)];
        c.last = &s;
        ++c.lookups;
        if (s.holds(data, len)) {
            ++c.hits;
            return s.text;
        }
        const QString &t = s.take(data, len, db.decode(data, len));
        // From 512 lookups on, a column needs at least one hit in sixteen to go on: at 512, 31
        // hits stop it (496 < 512) and 32 do not. The test is repeated at each later miss.
        if (c.lookups >= TextColumn::kTrial && c.hits * 16 < c.lookups) {
            // Hardly any value came back: the column keeps the previous one only.
            c.own = s;
            // s lies in the store about to be freed, so the value is copied and last moved first,
            // and the reference returned is to the copy.
            c.last = &c.own;
            c.recent.reset();
            c.looking = false;
            return c.own.text;
        }
        return t;
    }

    // The column's text into out, shared where text() shares it. Once the
    // column stopped looking, a text that differs from the previous row's is
    // decoded into out's own buffer when the reader let the previous one go.
    void textInto(const Database &db, size_t column, const char *data, int len, QVariant &out) {
        // A value equal to the previous row's takes the shortest way, without hashing, whether or
        // not the column still looks.
        TextColumn &c = texts[column];
        if (c.last && c.last->holds(data, len)) return putText(out, c.last->text);
        if (c.looking && len <= kSharedTextLength) return putText(out, text(db, column, data, len));
        c.last = &c.own;
        c.own.bytes.assign(data, size_t(len));
        c.own.valid = true;
        // Gives up the column's share of the old text. The buffer in out may then have a single
        // holder, which is what lets decodeInto() write over it.
        c.own.text = QString();
        if (out.typeId() == QMetaType::QString) {
            QString &held = *static_cast<QString *>(out.data());
            db.decodeInto(held, data, len);
            // Shares the fresh text with the column for comparison with the next row; no
            // characters are copied.
            c.own.text = held;
        } else {
            db.decodeInto(c.own.text, data, len);
            out.setValue(c.own.text);
        }
    }

    // A buffer read row after row that already holds this very text (a
    // column's repeated value) keeps it: no count taken and given back.
    static void putText(QVariant &out, const QString &t) {
        // The same block alone is not enough, as two texts may share a block with different
        // lengths.
        if (out.typeId() == QMetaType::QString) {
            const QString &held = *static_cast<const QString *>(out.constData());
            if (held.isSharedWith(t) && held.size() == t.size()) return;
        }
        out.setValue(t);
    }

    // The midnights of the days met lately, about three years of them: the
    // thread's own cache (localMidnight) costs a lookup in thread storage at
    // every date.
    struct Day {
        ISC_DATE day = 0;
        QDateTime midnight;
        bool valid = false;
    };
    static constexpr size_t kDays = 1024;  // a power of two
    std::unique_ptr<std::array<Day, kDays>> days;
    const QDateTime &midnight(ISC_DATE d) {
        if (!days) days = std::make_unique<std::array<Day, kDays>>();
        // The low ten bits of the day choose its slot, so 1024 days in a row do not disturb each
        // other; day d and day d + 1024 share a slot, and the later one read replaces the other.
        Day &x = (*days)[size_t(d) & (kDays - 1)];
        if (!x.valid || x.day != d) {
            x.midnight = localMidnight(d);
            x.day = d;
            x.valid = true;
        }
        return x.midnight;
    }

    // A new cursor shares nothing with the previous one: the rows read keep their texts.
    void forgetTexts() {
        // Assigning an empty column also sets it looking again, with its counts at zero.
        for (TextColumn &c : texts) c = TextColumn();
    }

    ~Impl() { release(); }
    // The cursor goes before its statement. A successful close or free also gives back the
    // interface; after a failed one it is released by hand. The status is cleared in between, so
    // that an error of the cursor is not taken for one of the statement. Errors are not reported,
    // as the destructor calls this.
    void release() {
        Status st;
        if (rs) {
            rs->close(&st);
            if (st.w.getState() & IStatus::STATE_ERRORS) rs->release();
            st.clear();
            rs = nullptr;
        }
        if (stmt) {
            stmt->free(&st);
            if (st.w.getState() & IStatus::STATE_ERRORS) stmt->release();
            st.clear();
            stmt = nullptr;
        }
        if (inMeta) inMeta->release(), inMeta = nullptr;
        if (outMeta) outMeta->release(), outMeta = nullptr;
    }
};

namespace {

// Counts the statements prepared by the whole program, on any thread. Relaxed order is enough
// because no other data depends on it.
std::atomic<long long> preparados{0};

}  // namespace

long long preparedCount() { return preparados.load(std::memory_order_relaxed); }

Statement::Statement(Database *db, Transaction *tr) : db_(db), tr_(tr), d_(std::make_unique<Impl>()) {}

Statement::~Statement() = default;

void Statement::setDatabase(Database *db) {
    if (db == db_) return;
    // The prepared handles belong to the old database's attachment and cannot be carried over.
    unprepare();
    db_ = db;
}

void Statement::setTransaction(Transaction *tr) {
    if (tr == tr_) return;
    // Just the cursor depends on the transaction. The statement stays prepared, with its parameter
    // values, and can run under the new one.
    close();
    tr_ = tr;
}

// Drops the previous statement first, its parameter values included, so a failure leaves the old
// one gone as well. The transaction is started if needed.
void Statement::prepare(const QString &sql, bool raw) {
    unprepare();
    IAttachment *att = attOf(db_);
    if (!tr_) throw Error(QStringLiteral("La sentencia no tiene transacción."));
    tr_->ensureStarted();
    QString text = sql;
    // Raw text goes to the engine without looking for names, for statements whose colons are not
    // parameters; its parameters can be set by position.
    if (raw) {
        paramNames_.clear();
    } else {
        ParsedSql p = parseNamedParams(sql);
        text = p.sql;
        paramNames_ = p.names;
    }
    QByteArray bytes;
    // Checked before sending, so a character the database lacks stops the statement instead of
    // reaching the engine changed.
    if (const QString why = db_->encodeChecked(text, bytes); !why.isEmpty())
        throwLogged(Error(QStringLiteral("No se puede enviar la sentencia: %1.").arg(why), {}, {}, 0, sql));
    Status st(db_);
    IStatement *s =
        att->prepare(&st, traOf(*tr_), bytes.size(), bytes.constData(), 1, IStatement::PREPARE_PREFETCH_METADATA);
    st.check(sql);
    preparados.fetch_add(1, std::memory_order_relaxed);
    // Stored at once: if one of the next steps throws, unprepare() or the destructor frees it.
    d_->stmt = s;
    d_->fetchStatus.codec = st.codec;
    sql_ = sql;
    const unsigned t = s->getType(&st);
    st.check();
    switch (t) {
        case isc_info_sql_stmt_select:
            type_ = StatementType::Select;
            break;
        case isc_info_sql_stmt_select_for_upd:
            type_ = StatementType::SelectForUpdate;
            break;
        case isc_info_sql_stmt_insert:
            type_ = StatementType::Insert;
            break;
        case isc_info_sql_stmt_update:
            type_ = StatementType::Update;
            break;
        case isc_info_sql_stmt_delete:
            type_ = StatementType::Delete;
            break;
        case isc_info_sql_stmt_exec_procedure:
            type_ = StatementType::ExecProcedure;
            break;
        case isc_info_sql_stmt_ddl:
            type_ = StatementType::Ddl;
            break;
        default:
            type_ = StatementType::Other;
            break;
    }
    d_->inMeta = s->getInputMetadata(&st);
    st.check();
    d_->outMeta = s->getOutputMetadata(&st);
    st.check();
    d_->inCols = describe(d_->inMeta);
    d_->outCols = describe(d_->outMeta);
    d_->packed.clear();
    // The few numbers needed to read a value, without the names that Column carries, so that
    // reading a row touches little memory.
    for (const Column &c : d_->outCols)
        d_->packed.push_back({c.sqlType, c.subType, c.scale, c.length, c.charset, c.offset, c.nullOffset});
    d_->texts = std::vector<Impl::TextColumn>(d_->outCols.size());
    if (raw) {
        paramNames_.clear();
        for (size_t i = 0; i < d_->inCols.size(); ++i) paramNames_ << QString();
    } else if (paramNames_.size() != int(d_->inCols.size())) {
        // The engine sees a different number of markers (e.g. a '?' inside a construct we
        // did not parse); keep positions usable.
        while (paramNames_.size() < int(d_->inCols.size())) paramNames_ << QString();
    }
    // One null value for each marker; values must therefore be set after preparing.
    d_->params = QVector<QVariant>(int(d_->inCols.size()));
    const unsigned len = d_->outMeta ? d_->outMeta->getMessageLength(&st) : 0;
    st.check();
    // Holds one row in the layout of outMeta, in which the columns' offsets are counted. Each
    // fetch writes over it.
    d_->outBuf.assign(len, 0);
    d_->colIndex.clear();
    for (int i = 0; i < int(d_->outCols.size()); ++i) {
        const QString key = d_->outCols[size_t(i)].alias.toUpper();
        // With a repeated alias the first column answers to the name; the others are reached by
        // index.
        if (!d_->colIndex.contains(key)) d_->colIndex.insert(key, i);
    }
    eof_ = true;
    haveOutputRow_ = false;
}

bool Statement::isPrepared() const { return d_->stmt != nullptr; }

void Statement::unprepare() {
    d_->release();
    d_->inCols.clear();
    d_->outCols.clear();
    d_->packed.clear();
    d_->texts.clear();
    d_->params.clear();
    d_->colIndex.clear();
    paramNames_.clear();
    eof_ = true;
    haveOutputRow_ = false;
}

void Statement::ensurePrepared() const {
    if (!d_->stmt) throw Error(QStringLiteral("La sentencia no está preparada."));
}

int Statement::paramCount() const { return int(d_->inCols.size()); }

bool Statement::hasParam(const QString &name) const { return paramNames_.contains(name.toUpper()); }

const Column &Statement::paramInfo(int index) const { return d_->inCols.at(size_t(index)); }

void Statement::setParam(int index, const QVariant &v) {
    ensurePrepared();
    if (index < 0 || index >= d_->params.size()) throw Error(QStringLiteral("Parámetro %1 fuera de rango.").arg(index));
    d_->params[index] = v;
}

// Sets every marker that has this name, in any letter case. Markers written as ? have no name and
// are set by index.
void Statement::setParam(const QString &name, const QVariant &v) {
    ensurePrepared();
    const QString key = name.toUpper();
    bool found = false;
    for (int i = 0; i < paramNames_.size(); ++i)
        if (paramNames_[i] == key) {
            d_->params[i] = v;
            found = true;
        }
    if (!found) throw Error(QStringLiteral("No existe el parámetro %1.").arg(name));
}

QVariant Statement::param(const QString &name) const {
    const int i = paramNames_.indexOf(name.toUpper());
    // An unknown name gives a null variant here, whereas setParam() throws for it.
    return i < 0 ? QVariant() : d_->params[i];
}

void Statement::clearParams() {
    for (auto &p : d_->params) p = QVariant();
}

namespace {

// A value converted to its parameter's type, ready for the message.
struct Converted {
    QByteArray bytes;  // text and blob contents
    qint64 integer = 0;
    double real = 0;
    ISC_TIMESTAMP timestamp{};
    ISC_DATE date = 0;
    ISC_TIME time = 0;
    bool boolean = false;
};

// Characters of an encoded text as the engine counts them.
qsizetype charactersOf(const QByteArray &bytes, int charset, const QVariant &v) {
    if (bytesPerCharacter(charset) == 1) return bytes.size();
    if (charset == 4 || charset == 3) {
        qsizetype n = 0;
        // Counts the bytes that do not continue a character (those not of the form 10xxxxxx): ñ is
        // C3 B1 in UTF-8 and counts once.
        for (const char b : bytes)
            if ((static_cast<unsigned char>(b) & 0xC0) != 0x80) ++n;
        return n;
    }
    return v.typeId() == QMetaType::QString ? v.toString().size() : bytes.size();
}

QString shown(const QVariant &v) {
    // Cuts long values to 40 characters for the message.
    const QString t = v.toString();
    return t.size() > 40 ? t.left(40) + QStringLiteral("…") : t;
}

// Converts v for a parameter described by c; the reason when it does not fit.
QString convert(const Database &db, const Column &c, const QVariant &v, Converted &out) {
    // Returns a reason in words, or nothing when the value fits. It neither sends nor logs, so
    // whyValueDoesNotFit() can use it to test a value beforehand.
    const auto invalid = [&] { return QStringLiteral("«%1» no es un valor válido").arg(shown(v)); };
    switch (c.sqlType) {
        case SQL_TEXT:
        case SQL_VARYING: {
            // A byte array goes as it is, without a codec. A date is written as year-month-day
            // with its time, which does not depend on the user's language.
            if (v.typeId() == QMetaType::QByteArray)
                out.bytes = v.toByteArray();
            else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
                out.bytes = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
            else if (const QString why = db.encodeChecked(v.toString(), out.bytes); !why.isEmpty())
                return why;  // a character is never stored as '?'
            // Blanks past the length go, as the engine drops them; anything else does not fit.
            const int maxChars = c.length / bytesPerCharacter(c.charset);
            // For a column of 5 one-byte characters, "abcde" with two blanks behind is cut to 5
            // and passes, while "abcdef" is refused. Blanks that fit are kept.
            while (out.bytes.endsWith(' ') &&
                   (out.bytes.size() > c.length || charactersOf(out.bytes, c.charset, v) > maxChars))
                out.bytes.chop(1);
            const qsizetype chars = charactersOf(out.bytes, c.charset, v);
            if (chars > maxChars)
                return QStringLiteral("el texto tiene %1 caracteres y caben %2").arg(chars).arg(maxChars);
            // A second limit, in bytes: in a multi-byte set a text can have few enough characters
            // and still be too long.
            if (out.bytes.size() > c.length)
                return QStringLiteral("el texto ocupa %1 bytes y caben %2").arg(out.bytes.size()).arg(c.length);
            return {};
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            double x = 0;  // the value in the column's units (scaled)
            bool exact = false;
            if (c.scale < 0) {
                if (!toDouble(v, x)) return invalid();
                // Into the column's units: 12.5 with scale -2 becomes 1250.
                x *= kPow10[std::min(-c.scale, 18)];
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                // A fraction given to an integer column is rounded below: 2.6 is stored as 3. A
                // text with decimals is refused instead, as it goes through toLongLong().
                x = v.toDouble();
            } else if (v.typeId() == QMetaType::Bool) {
                out.integer = v.toBool() ? 1 : 0;
                exact = true;
            } else {
                bool ok = false;
                // Whole numbers do not pass through a double, which stops being exact above 2^53.
                out.integer =
                    v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
                if (!ok) return invalid();
                exact = true;
            }
            // The range is that of the stored integer, in scaled units. A two-decimal column kept
            // in a SMALLINT takes -327.68 to 327.67, which is how the message shows it.
            const qint64 lo = c.sqlType == SQL_SHORT ? -32768 : c.sqlType == SQL_LONG ? qint64(INT32_MIN) : INT64_MIN;
            const qint64 hi = c.sqlType == SQL_SHORT ? 32767 : c.sqlType == SQL_LONG ? qint64(INT32_MAX) : INT64_MAX;
            bool fits;
            if (exact) {
                fits = out.integer >= lo && out.integer <= hi;
            } else {
                // Rounded before the comparison, so the limits apply to the value that would be
                // stored.
                x = std::round(x);
                // 2^63 itself is the first double past the 64-bit range.
                fits = std::isfinite(x) && x >= double(lo) && x < 9223372036854775808.0 && x <= double(hi);
                if (fits) out.integer = qint64(x);
            }
            if (!fits) {
                const int dec = std::max(0, -c.scale);
                const double f = kPow10[std::min(dec, 18)];
                return QStringLiteral("%1 está fuera del rango de %2 a %3")
                    .arg(shown(v), QString::number(double(lo) / f, 'f', dec),
                         QString::number(double(hi) / f, 'f', dec));
            }
            return {};
        }
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            // Infinite and not-a-number values are refused below, as is a value too large for a
            // single-precision column.
            if (!toDouble(v, out.real)) return invalid();
            const double top =
                c.sqlType == SQL_FLOAT ? double(std::numeric_limits<float>::max()) : std::numeric_limits<double>::max();
            if (!std::isfinite(out.real) || std::fabs(out.real) > top)
                return QStringLiteral("%1 está fuera del rango admitido").arg(shown(v));
            // Dialect 1 stores NUMERIC(15,2) as double: keep it at its scale.
            // Past 2^63 in its units a double has no decimals left to round.
            const double f = kPow10[std::clamp(-c.scale, 0, 18)];
            // With scale -2, 0.30000000000000004 becomes 30 units and then 0.3, so equal amounts
            // are stored as equal doubles.
            if (c.scale < 0 && c.sqlType != SQL_FLOAT && std::fabs(out.real * f) < 9.0e18)
                out.real = double(unscaled(out.real, c.scale)) / f;
            return {};
        }
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            if (c.sqlType == SQL_TYPE_TIME) {
                // From a date-time just the time of day is taken.
                const QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
                if (!t.isValid()) return invalid();
                out.time = ISC_TIME(((t.hour() * 60 + t.minute()) * 60 + t.second()) * 10000 + t.msec() * 10);
                return {};
            }
            // A plain date stands for the start of its day.
            const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
            if (!dt.isValid()) return invalid();
            // The engine's dates run from year 1 to 9999.
            if (dt.date().year() < 1 || dt.date().year() > 9999)
                return QStringLiteral("%1 está fuera de las fechas admitidas").arg(shown(v));
            // Both forms are filled; the parameter's type decides later which one is copied into
            // the message.
            out.timestamp = toTimestamp(dt);
            out.date = out.timestamp.timestamp_date;
            return {};
        }
        case SQL_BLOB:
            // Bytes are stored as they are. Any other value goes as text in the database's
            // character set, refused if a character is missing there.
            if (v.typeId() == QMetaType::QByteArray) {
                out.bytes = v.toByteArray();
                return {};
            }
            return db.encodeChecked(v.toString(), out.bytes);
        case SQL_BOOLEAN:
            out.boolean = v.toBool();
            return {};
        default:
            return QStringLiteral("tipo de parámetro no soportado (%1)").arg(c.sqlType);
    }
}

// Builds the input message: every value converted and checked first, so that
// nothing (not even a blob) is written for a statement that will not run; text
// travels as VARYING of its own length, the engine checking it against its type.
struct InputMessage {
    // Owned by this object and released with it, also when building the message throws.
    IMessageMetadata *meta = nullptr;
    std::vector<unsigned char> buf;
    ~InputMessage() {
        if (meta) meta->release();
    }
};

void buildInput(Database *db, Transaction *tr, Statement::Impl *d, const QStringList &names, const QString &sql,
                InputMessage &msg) {
    // A statement without parameters leaves msg empty, and the callers then pass null pointers.
    const int n = int(d->inCols.size());
    if (n == 0) return;
    std::vector<Converted> values(static_cast<size_t>(n));
    // First pass: convert and check. A null needs no conversion; whether the column takes it is
    // left to the engine.
    for (int i = 0; i < n; ++i) {
        const QVariant &v = d->params[i];
        if (v.isNull() || !v.isValid()) continue;
        const QString why = convert(*db, d->inCols[size_t(i)], v, values[size_t(i)]);
        if (why.isEmpty()) continue;
        // A marker without a name is reported by its place, counted from 1.
        const QString name = names.value(i).isEmpty() ? QStringLiteral("nº %1").arg(i + 1) : names.value(i);
        throwLogged(Error::valueDoesNotFit(
            name, QStringLiteral("Valor no admitido en el parámetro %1: %2.").arg(name, why), sql));
    }
    Status st(db);
    // Second step: the metadata as prepared is copied with each text's real length. A null text
    // keeps its original description.
    IMetadataBuilder *b = d->inMeta->getBuilder(&st);
    st.check();
    for (int i = 0; i < n; ++i) {
        const Column &c = d->inCols[size_t(i)];
        if (c.sqlType != SQL_TEXT && c.sqlType != SQL_VARYING) continue;
        const QVariant &v = d->params[i];
        if (v.isNull() || !v.isValid()) continue;
        b->setType(&st, unsigned(i), SQL_VARYING);
        // An empty text is still described with a length of one; its real length, 0, travels in
        // the message.
        b->setLength(&st, unsigned(i), unsigned(std::max<qsizetype>(values[size_t(i)].bytes.size(), 1)));
        st.check();
    }
    msg.meta = b->getMetadata(&st);
    b->release();
    st.check();
    const unsigned len = msg.meta->getMessageLength(&st);
    st.check();
    msg.buf.assign(len, 0);
    unsigned char *buf = msg.buf.data();
    for (int i = 0; i < n; ++i) {
        const QVariant &v = d->params[i];
        // Read from the new metadata: changing the texts' lengths moves the values behind them, so
        // the offsets noted at preparation no longer hold.
        const unsigned off = msg.meta->getOffset(&st, unsigned(i));
        const unsigned nullOff = msg.meta->getNullOffset(&st, unsigned(i));
        const unsigned type = msg.meta->getType(&st, unsigned(i)) & ~1u;
        st.check();
        ISC_SHORT *nullInd = reinterpret_cast<ISC_SHORT *>(buf + nullOff);
        if (v.isNull() || !v.isValid()) {
            *nullInd = -1;
            continue;
        }
        *nullInd = 0;
        unsigned char *p = buf + off;
        Converted &x = values[size_t(i)];
        switch (type) {
            case SQL_VARYING: {
                // At most 32765 bytes here: longer text was refused above.
                const ISC_USHORT l = ISC_USHORT(x.bytes.size());
                std::memcpy(p, &l, 2);
                std::memcpy(p + 2, x.bytes.constData(), size_t(x.bytes.size()));
                break;
            }
            case SQL_SHORT: {
                const ISC_SHORT v16 = ISC_SHORT(x.integer);
                std::memcpy(p, &v16, 2);
                break;
            }
            case SQL_LONG: {
                const ISC_LONG v32 = ISC_LONG(x.integer);
                std::memcpy(p, &v32, 4);
                break;
            }
            case SQL_INT64: {
                const ISC_INT64 v64 = x.integer;
                std::memcpy(p, &v64, 8);
                break;
            }
            case SQL_FLOAT: {
                const float f = float(x.real);
                std::memcpy(p, &f, 4);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                std::memcpy(p, &x.real, 8);
                break;
            case SQL_TIMESTAMP:
                std::memcpy(p, &x.timestamp, sizeof x.timestamp);
                break;
            case SQL_TYPE_DATE:
                std::memcpy(p, &x.date, 4);
                break;
            case SQL_TYPE_TIME:
                std::memcpy(p, &x.time, 4);
                break;
            case SQL_BLOB: {
                unsigned char id[8];
                // The blob is created in the statement's transaction, and the message carries just
                // its eight-byte id.
                writeBlob(*db, *tr, x.bytes, id);
                std::memcpy(p, id, 8);
                break;
            }
            case SQL_BOOLEAN:
                *p = x.boolean ? 1 : 0;
                break;
            default:
                throw Error(QStringLiteral("Tipo de parámetro no soportado (%1).").arg(type));
        }
    }
}

}  // namespace

// Applies the same conversion as sending the value, so a form can refuse it earlier with the same
// reason. A null fits here, even when the column does not allow nulls.
QString whyValueDoesNotFit(const Database &db, const Column &c, const QVariant &v) {
    if (v.isNull() || !v.isValid()) return {};
    Converted x;
    return convert(db, c, v, x);
}

Column describeColumn(Database &db, const QString &relation, const QString &field) {
    // The names become part of the SQL text, since a table or column cannot be a parameter;
    // whatever is not a plain identifier is refused.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!name.match(relation).hasMatch() || !name.match(field).hasMatch())
        throw Error(QStringLiteral("Nombre de columna no válido: %1.%2").arg(relation, field));
    // Upper case, so that any spelling of the name finds the same entry. Kept until the database
    // is detached.
    const QString key = relation.toUpper() + QLatin1Char('.') + field.toUpper();
    const auto it = db.columns_.constFind(key);
    if (it != db.columns_.constEnd()) return *it;
    TransactionParams p;
    // A read-only transaction of its own, so the lookup does not start or join one of the
    // caller's.
    p.readOnly = true;
    Transaction tr(&db, p);
    tr.setAutoStopAction(EndAction::Rollback);
    Statement s(&db, &tr);
    // Prepared only: the engine describes the column without reading a row.
    s.prepare(
        QStringLiteral("SELECT %1 FROM %2").arg(key.section(QLatin1Char('.'), 1), key.section(QLatin1Char('.'), 0, 0)));
    const Column c = s.column(0);
    // The statement is freed before the transaction ends, and the description is stored just after
    // both have gone well.
    s.unprepare();
    tr.rollback();
    db.columns_.insert(key, c);
    return c;
}

void Statement::execute() {
    ensurePrepared();
    // An earlier cursor would still hold the row buffer and the transaction's resources, so it is
    // closed first.
    close();
    tr_->ensureStarted();
    InputMessage in;
    buildInput(db_, tr_, d_.get(), paramNames_, sql_, in);
    Status st(db_);
    // A statement that returns values without a cursor, such as EXECUTE PROCEDURE or INSERT ...
    // RETURNING, writes its one row straight into the buffer; value() can be read at once, without
    // fetch().
    const bool hasOut = d_->outMeta && !d_->outCols.empty();
    d_->stmt->execute(&st, traOf(*tr_), in.meta, in.buf.empty() ? nullptr : in.buf.data(),
                      hasOut ? d_->outMeta : nullptr, hasOut ? d_->outBuf.data() : nullptr);
    st.check(sql_);
    haveOutputRow_ = hasOut;
    eof_ = !hasOut;
}

void Statement::open() {
    ensurePrepared();
    close();
    tr_->ensureStarted();
    InputMessage in;
    buildInput(db_, tr_, d_.get(), paramNames_, sql_, in);
    Status st(db_);
    // The output metadata is passed along so that rows arrive in the layout the columns' offsets
    // were taken from.
    d_->rs = d_->stmt->openCursor(&st, traOf(*tr_), in.meta, in.buf.empty() ? nullptr : in.buf.data(), d_->outMeta, 0);
    st.check(sql_);
    eof_ = false;
    // There is no row until the first fetch(); values read before it are null.
    haveOutputRow_ = false;
}

// False when no cursor is open and when the rows have run out. At the end the row is withdrawn, so
// a later value() gives null and not the last row again.
bool Statement::fetch() {
    if (!d_->rs) return false;
    Status &st = d_->fetchStatus;
    st.clear();
    const int r = d_->rs->fetchNext(&st, d_->outBuf.data());
    st.check(sql_);
    if (r == IStatus::RESULT_OK) {
        haveOutputRow_ = true;
        return true;
    }
    eof_ = true;
    haveOutputRow_ = false;
    return false;
}

void Statement::close() {
    if (d_->rs) {
        Status st;
        d_->rs->close(&st);
        if (st.w.getState() & IStatus::STATE_ERRORS) d_->rs->release();  // transaction already ended
        d_->rs = nullptr;
    }
    // Done also without an open cursor: the next run starts with empty stores and a fresh
    // judgement of each column.
    d_->forgetTexts();
    eof_ = true;
    haveOutputRow_ = false;
}

bool Statement::isOpen() const { return d_->rs != nullptr; }

long long Statement::rowsAffected() const {
    if (!d_->stmt) return 0;
    Status st(db_);
    const ISC_UINT64 n = d_->stmt->getAffectedRecords(&st);
    st.check();
    return (long long)n;
}

int Statement::columnCount() const { return int(d_->outCols.size()); }

const Column &Statement::column(int i) const { return d_->outCols.at(size_t(i)); }

int Statement::columnIndex(const QString &alias) const { return d_->colIndex.value(alias.toUpper(), -1); }

bool Statement::isNull(int i) const {
    const Column &c = d_->outCols.at(size_t(i));
    if (!haveOutputRow_) return true;
    // The indicator is -1 for a null and 0 otherwise; without a current row the answer is true.
    return *reinterpret_cast<const ISC_SHORT *>(d_->outBuf.data() + c.nullOffset) != 0;
}

QVariant Statement::value(int i) const {
    if (i < 0 || i >= int(d_->outCols.size())) throw Error(QStringLiteral("Columna %1 fuera de rango.").arg(i));
    return readColumn(i);
}

QVariant Statement::value(const QString &alias) const {
    const int i = columnIndex(alias);
    if (i < 0) throw Error(QStringLiteral("No existe la columna %1.").arg(alias));
    return readColumn(i);
}

// The raw row, valid until the next fetch. A copy can be decoded later with decodeColumn() while
// this statement stays prepared as it is.
const unsigned char *Statement::rowBuffer() const { return haveOutputRow_ ? d_->outBuf.data() : nullptr; }

int Statement::rowBufferSize() const { return int(d_->outBuf.size()); }

// Works on any row in this statement's layout, current or not. A blob's bytes are not in the row,
// just its id, so decoding one reads the database through the transaction.
QVariant Statement::decodeColumn(int i, const unsigned char *row) const {
    if (i < 0 || i >= int(d_->outCols.size()) || !row) throw Error(QStringLiteral("Columna %1 fuera de rango.").arg(i));
    return readColumnFrom(i, row);
}

QVector<QVariant> Statement::row() const {
    QVector<QVariant> r(int(d_->outCols.size()));
    readRow(r.data());
    return r;
}

// Writes columnCount() values. Passing the same array for row after row lets texts reuse their
// buffers.
void Statement::readRow(QVariant *values) const {
    const int n = int(d_->outCols.size());
    if (!haveOutputRow_) {
        for (int i = 0; i < n; ++i) values[i] = QVariant();
        return;
    }
    const unsigned char *buf = d_->outBuf.data();
    for (int i = 0; i < n; ++i) readColumnInto(i, buf, values[i]);
}

QVariant Statement::readColumn(int i) const {
    if (!haveOutputRow_) return QVariant();
    return readColumnFrom(i, d_->outBuf.data());
}

QVariant Statement::readColumnFrom(int i, const unsigned char *row) const {
    QVariant v;
    readColumnInto(i, row, v);
    return v;
}

// Into out in place: a slot that held a value of the same kind (the previous
// row's) is overwritten, not made again.
void Statement::readColumnInto(int i, const unsigned char *row, QVariant &out) const {
    const Impl::Slot &c = d_->packed[size_t(i)];
    if (*reinterpret_cast<const ISC_SHORT *>(row + c.nullOffset) != 0) {
        // The test avoids assigning over a slot that is already a variant without type.
        if (out.isValid()) out = QVariant();
        return;
    }
    const unsigned char *p = row + c.offset;
    switch (c.sqlType) {
        case SQL_SHORT: {
            ISC_SHORT v;
            std::memcpy(&v, p, 2);
            // Exact decimals become doubles here: 12345 with scale -2 reads as 123.45.
            if (c.scale < 0)
                out.setValue(scaled(v, c.scale));
            else
                out.setValue(int(v));
            return;
        }
        case SQL_LONG: {
            ISC_LONG v;
            std::memcpy(&v, p, 4);
            if (c.scale < 0)
                out.setValue(scaled(v, c.scale));
            else
                out.setValue(int(v));
            return;
        }
        case SQL_INT64: {
            ISC_INT64 v;
            std::memcpy(&v, p, 8);
            if (c.scale < 0)
                out.setValue(scaled(v, c.scale));
            else
                out.setValue(qlonglong(v));
            return;
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, p, 4);
            out.setValue(double(v));
            return;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, p, 8);
            // Dialect 1 keeps NUMERIC(15,2) as double: round away the binary noise.
            if (c.scale < 0) {
                // Brought back to its decimals as it was when stored: 0.30000000000000004 at scale
                // -2 reads as 0.3.
                const double f = kPow10[std::min(-c.scale, 18)];
                v = std::round(v * f) / f;
            }
            out.setValue(v);
            return;
        }
        case SQL_TEXT: {
            int len = c.length;
            const char *s = reinterpret_cast<const char *>(p);
            // Binary columns keep all their bytes; the blanks trimmed below could be data in them.
            if (c.charset == 1) {  // OCTETS
                out.setValue(QByteArray(s, len));
                return;
            }
            while (len > 0 && s[len - 1] == ' ') --len;  // CHAR padding
            d_->textInto(*db_, size_t(i), s, len, out);
            return;
        }
        case SQL_VARYING: {
            ISC_USHORT len;
            // The length comes in the first two bytes and the text right after it. Trailing blanks
            // are kept, as they were stored.
            std::memcpy(&len, p, 2);
            const char *s = reinterpret_cast<const char *>(p + 2);
            if (c.charset == 1) {
                out.setValue(QByteArray(s, len));
                return;
            }
            d_->textInto(*db_, size_t(i), s, len, out);
            return;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            // A time of zero is a plain day, and its midnight comes from the cache instead of
            // being built again.
            if (ts.timestamp_time == 0)
                out.setValue(d_->midnight(ts.timestamp_date));
            else
                out.setValue(QDateTime(toQDate(ts.timestamp_date), toQTime(ts.timestamp_time)));
            return;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE dd;
            std::memcpy(&dd, p, 4);
            out.setValue(d_->midnight(dd));
            return;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, 4);
            out.setValue(toQTime(t));
            return;
        }
        case SQL_BLOB: {
            unsigned char id[8];
            std::memcpy(id, p, 8);
            // Read at the moment the column is decoded, in the statement's transaction, which is
            // started again if it had ended.
            const QByteArray data = readBlob(*db_, *tr_, id);
            if (c.subType == 1)
                out.setValue(db_->decode(data.constData(), int(data.size())));
            else
                out.setValue(data);
            return;
        }
        case SQL_BOOLEAN:
            out.setValue(bool(*p));
            return;
        default:
            out = QVariant();
            return;
    }
}

// ================================================================ blobs

QByteArray readBlob(Database &db, Transaction &tr, const unsigned char blobId[8]) {
    IAttachment *att = attOf(&db);
    tr.ensureStarted();
    Status st(&db);
    ISC_QUAD id;
    std::memcpy(&id, blobId, 8);
    IBlob *blob = att->openBlob(&st, traOf(tr), &id, 0, nullptr);
    st.check();
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof buf, buf, &got);
        // RESULT_SEGMENT means that the segment did not fit in the buffer and its rest comes with
        // the next call, so both results add what arrived and go on.
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
            out.append(buf, int(got));
            continue;
        }
        if (r == IStatus::RESULT_NO_DATA) break;
        // Released before the check, because the check throws and the blob would otherwise stay
        // open.
        blob->release();
        st.check();
        break;
    }
    blob->close(&st);
    st.check();
    return out;
}

// Stores the bytes and gives back the id with which a record can refer to them. Empty data still
// creates a blob, of length zero.
void writeBlob(Database &db, Transaction &tr, const QByteArray &data, unsigned char blobId[8]) {
    IAttachment *att = attOf(&db);
    tr.ensureStarted();
    Status st(&db);
    ISC_QUAD id;
    IBlob *blob = att->createBlob(&st, traOf(tr), &id, 0, nullptr);
    st.check();
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // 70000 bytes travel as segments of 32767, 32767 and 4466.
        const unsigned chunk = unsigned(std::min<qsizetype>(left, 32767));
        blob->putSegment(&st, chunk, p);
        if (st.w.getState() & IStatus::STATE_ERRORS) {
            // The cancel gets a status of its own, so that the write's error is still in st to be
            // raised.
            Status st2;
            blob->cancel(&st2);
            st.check();
        }
        p += chunk;
        left -= chunk;
    }
    blob->close(&st);
    st.check();
    // The id is handed over once the blob is closed without error; on a failure blobId is left
    // untouched.
    std::memcpy(blobId, &id, 8);
}

// ================================================================ procedures

StoredProc::StoredProc(Database *db, Transaction *tr) : db_(db), tr_(tr), stmt_(db, tr) {}

StoredProc::~StoredProc() = default;

void StoredProc::setName(const QString &name) {
    // The same name in another letter case keeps the prepared statement; a different one drops it
    // together with its values.
    if (name.compare(name_, Qt::CaseInsensitive) == 0) return;
    name_ = name.trimmed().toUpper();
    unprepare();
}

void StoredProc::unprepare() {
    stmt_.unprepare();
    inputs_.clear();
    outputs_.clear();
    inputValues_.clear();
    prepared_ = false;
}

// Learns the procedure's parameters from the catalogue, decides whether it is selected from or
// executed, and prepares the matching statement. The catalogue is read in the caller's
// transaction, so a procedure created in it and not yet committed can be found too.
void StoredProc::prepare() {
    unprepare();
    if (!tr_) throw Error(QStringLiteral("El procedimiento no tiene transacción."));
    Statement q(db_, tr_);
    q.prepare(
        QStringLiteral("SELECT P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, "
                       "F.RDB$FIELD_LENGTH, F.RDB$FIELD_SUB_TYPE "
                       "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
                       "WHERE P.RDB$PROCEDURE_NAME = :NOMBRE AND P.RDB$PACKAGE_NAME IS NULL "
                       "ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER"));
    q.setParam(QStringLiteral("NOMBRE"), name_);
    q.open();
    // The query's order puts inputs before outputs, each in its declared position, so the indexes
    // in inputs_ match the markers written below.
    while (q.fetch()) {
        ProcParam p;
        p.name = q.value(0).toString().trimmed();
        const int blr = q.value(2).toInt();
        p.scale = q.value(3).toInt();
        p.length = q.value(4).toInt();
        const int sub = q.value(5).toInt();
        switch (blr) {
            case 7:
                p.type = p.scale < 0 ? FieldType::Numeric : FieldType::SmallInt;
                break;
            case 8:
                p.type = p.scale < 0 ? FieldType::Numeric : FieldType::Integer;
                break;
            case 16:
                p.type = p.scale < 0 ? FieldType::Numeric : FieldType::BigInt;
                break;
            case 10:
                p.type = FieldType::Float;
                break;
            case 27:
                p.type = FieldType::Double;
                break;
            case 14:
                p.type = FieldType::Char;
                break;
            case 37:
                p.type = FieldType::VarChar;
                break;
            case 35:
                p.type = FieldType::Timestamp;
                break;
            case 12:
                p.type = FieldType::Date;
                break;
            case 13:
                p.type = FieldType::Time;
                break;
            case 261:
                p.type = sub == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
                break;
            case 23:
                p.type = FieldType::Boolean;
                break;
            default:
                p.type = FieldType::Unknown;
                break;
        }
        (q.value(1).toInt() == 0 ? inputs_ : outputs_).append(p);
    }
    q.close();
    // Whether it is selectable: the catalogue's procedure type (2) when it knows.
    Statement t(db_, tr_);
    t.prepare(
        QStringLiteral("SELECT RDB$PROCEDURE_TYPE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :NOMBRE "
                       "AND RDB$PACKAGE_NAME IS NULL"));
    t.setParam(QStringLiteral("NOMBRE"), name_);
    t.open();
    // The parameters do not show this: a procedure without any and one that does not exist both
    // give an empty list.
    if (!t.fetch()) throw Error(QStringLiteral("No existe el procedimiento %1.").arg(name_));
    // 1 selectable, 2 executable; older procedures leave it empty: selectable
    // when they suspend, which only the body tells, so look for it.
    const QVariant kind = t.value(0);
    t.close();
    if (kind.isNull()) {
        Statement b(db_, tr_);
        b.prepare(QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :NOMBRE"));
        b.setParam(QStringLiteral("NOMBRE"), name_);
        b.open();
        // SUSPEND is looked for as plain text in any letter case, so the word inside a comment
        // counts as well. A procedure without stored source is taken as not selectable.
        selectable_ = b.fetch() && b.value(0).toString().contains(QLatin1String("SUSPEND"), Qt::CaseInsensitive);
        b.close();
    } else {
        selectable_ = kind.toInt() == 1;
    }
    // A procedure that suspends without outputs cannot be selected from: it is run.
    if (outputs_.isEmpty()) selectable_ = false;

    // Named markers: a value that does not fit is reported with the input's name.
    QStringList marks;
    // With inputs A and B the marks are :A and :B, which give SELECT * FROM P(:A,:B) for a
    // selectable procedure and EXECUTE PROCEDURE P :A,:B for the other kind.
    for (const ProcParam &p : inputs_) marks << QLatin1Char(':') + p.name;
    const QString args =
        marks.isEmpty() ? QString() : QStringLiteral("(") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    stmt_.setDatabase(db_);
    stmt_.setTransaction(tr_);
    if (selectable_)
        stmt_.prepare(QStringLiteral("SELECT * FROM ") + name_ + args);
    else
        stmt_.prepare(QStringLiteral("EXECUTE PROCEDURE ") + name_ +
                      (marks.isEmpty() ? QString() : QLatin1Char(' ') + marks.join(QLatin1Char(','))));
    // The values are kept here and copied to the statement at each run, so they stay set from one
    // run to the next until cleared or prepared again.
    inputValues_ = QVector<QVariant>(inputs_.size());
    prepared_ = true;
}

void StoredProc::setParam(const QString &name, const QVariant &v) {
    // Prepared on first use, since the list of parameters comes from the database.
    if (!prepared_) prepare();
    for (int i = 0; i < inputs_.size(); ++i)
        if (inputs_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            inputValues_[i] = v;
            return;
        }
    throw Error(QStringLiteral("El procedimiento %1 no tiene el parámetro %2.").arg(name_, name));
}

void StoredProc::setParam(int index, const QVariant &v) {
    if (!prepared_) prepare();
    if (index < 0 || index >= inputValues_.size())
        throw Error(QStringLiteral("El procedimiento %1 no tiene el parámetro %2.").arg(name_).arg(index));
    inputValues_[index] = v;
}

// Does not prepare: before the first preparation there are no parameters, and the answer is a null
// variant.
QVariant StoredProc::param(const QString &name) const {
    for (int i = 0; i < inputs_.size(); ++i)
        if (inputs_[i].name.compare(name, Qt::CaseInsensitive) == 0) return inputValues_[i];
    return {};
}

void StoredProc::clearParams() {
    for (auto &v : inputValues_) v = QVariant();
}

void StoredProc::execute() {
    if (!prepared_) prepare();
    for (int i = 0; i < inputValues_.size(); ++i) stmt_.setParam(i, inputValues_[i]);
    if (selectable_) {
        // A selectable procedure run for its outputs: the first row.
        stmt_.open();
        // The result is not looked at: when the procedure gives no row, output() returns null
        // values. The cursor stays open until close() or the next run.
        stmt_.fetch();
        return;
    }
    stmt_.execute();
}

// An output is a column of the statement, whether it came by select or by execute, and is found by
// its name in any letter case.
QVariant StoredProc::output(const QString &name) const {
    const int i = stmt_.columnIndex(name);
    if (i < 0) throw Error(QStringLiteral("El procedimiento %1 no devuelve %2.").arg(name_, name));
    return stmt_.value(i);
}

// For reading row after row with fetch(), where execute() stops at the first.
void StoredProc::open() {
    if (!prepared_) prepare();
    for (int i = 0; i < inputValues_.size(); ++i) stmt_.setParam(i, inputValues_[i]);
    stmt_.open();
}

bool StoredProc::fetch() { return stmt_.fetch(); }

void StoredProc::close() { stmt_.close(); }

// ================================================================ generators

QString generatorSelect(const QString &generator, int step) {
    // The name goes into the SQL text, as it cannot be a parameter, so just plain identifiers
    // pass.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!valid.match(generator).hasMatch())
        throw Error(QStringLiteral("Nombre de generador no válido: %1").arg(generator));
    return QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator.toUpper()).arg(step);
}

// Moves the generator by step and returns the new value; a step of 0 reads it without moving.
// Generators are outside transaction control: a rollback does not give a number back.
long long generatorValue(Database &db, Transaction &tr, const QString &generator, int step) {
    const QString sql = generatorSelect(generator, step);
    Statement s(&db, &tr);
    s.prepare(sql);
    s.open();
    if (!s.fetch()) throw Error(QStringLiteral("El generador %1 no devolvió valor.").arg(generator));
    const long long v = s.value(0).toLongLong();
    s.close();
    return v;
}

// ================================================================ scripts

QStringList splitScript(const QString &script) {
    QStringList out;
    // The terminator in force; it can be longer than one character and lasts until the next SET
    // TERM.
    QString term = QStringLiteral(";");
    QString cur;
    const int n = script.size();
    int i = 0;
    // Empty statements, such as those between two terminators in a row, are left out.
    auto flush = [&] {
        const QString s = cur.trimmed();
        if (!s.isEmpty()) out << s;
        cur.clear();
    };
    while (i < n) {
        const QChar c = script[i];
        int end = 0;
        // Looked at before the terminator, so that a semicolon inside a literal or comment does
        // not end the statement.
        const Span span = literalOrComment(script, i, end);
        if (span != Span::None) {
            // Comments before a statement's first word are dropped.
            if (span == Span::Literal || !cur.trimmed().isEmpty()) cur += script.mid(i, end - i);
            i = end;
            continue;
        }
        // With "SET TERM ^ ;" the semicolon ends the command and ^ becomes the terminator; the
        // semicolons inside a procedure's body are then ordinary text, until "SET TERM ; ^" brings
        // the old one back. The SET TERM command itself is not returned.
        if (script.mid(i, term.size()) == term) {
            const int advance = int(term.size());
            // "SET TERM x <old>" changes the terminator.
            static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const auto m = setTerm.match(cur.trimmed());
            if (m.hasMatch()) {
                term = m.captured(1);
                cur.clear();
            } else {
                flush();
            }
            i += advance;
            continue;
        }
        cur += c;
        ++i;
    }
    // The last statement counts even without a terminator behind it.
    flush();
    return out;
}

void runScript(Database &db, const QString &script) {
    static const QRegularExpression skip(
        QStringLiteral("^(COMMIT(\\s+WORK)?|SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|BAIL|LIST|STATS)\\b.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const QString &stmt : splitScript(script)) {
        // COMMIT and the session settings are passed over: each statement runs in its own
        // transaction and is committed at once, so a failure stops the script with the earlier
        // statements already stored.
        if (skip.match(stmt).hasMatch()) continue;
        db.executeImmediate(stmt);  // a failure carries the statement in its sql()
    }
}

}  // namespace fb
