/*
 * Turns a prepared document into the bytes of a PDF file without a painter, or gives nothing when
 * the document holds something it can't write. Control starts in directPdf: it loads the faces,
 * reserves object numbers, writes a content stream for each page, and then writes fonts, pictures
 * and the page tree. The order matters, because writing the pages is what marks the glyphs and
 * pictures in use, and the font and picture objects are built from those marks. Content streams
 * are compressed on a second thread while the next pages are written. An unsupported item, a
 * missing character or a zlib failure makes the whole result empty, so the caller never gets part
 * of a file.
 */
#include "plataforma/informes/pdfwriter.h"

#include "plataforma/informes/output.h"

#include <QFont>
#include <QRawFont>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rpt {

namespace {

// PDF user space has 72 units to the inch and the document measures in mm. An A4 sheet of 210 ×
// 297 mm becomes 595.28 × 841.89 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
// The thinnest stroke the painter draws on paper (one dot at 600 dpi).
constexpr double kThinnestPt = 72.0 / 600.0;

// ---------------------------------------------------------------- writing bytes

// The bytes of a content stream, appended a few at a time: its appends are
// inline (a QByteArray's are calls, most of the time of a long listing's pages).
class Bytes {
public:
    // Grows only when the buffer is full, so the usual append is one comparison and one store.
    Bytes &operator+=(char c) {
        if (size_ == capacity_) grow(1);
        data_[size_++] = c;
        return *this;
    }
    // Meant for string literals: the length is known at compile time and the closing zero is left
    // out, so "ET\n" appends three bytes. A plain char array would lose its last element here.
    template <size_t N>
    Bytes &operator+=(const char (&text)[N]) {
        append(text, N - 1);
        return *this;
    }
    Bytes &operator+=(const QByteArray &b) {
        append(b.constData(), b.size());
        return *this;
    }
    void append(const char *p, qsizetype n) {
        if (size_ + static_cast<size_t>(n) > capacity_) grow(static_cast<size_t>(n));
        std::memcpy(data_.get() + size_, p, static_cast<size_t>(n));
        size_ += static_cast<size_t>(n);
    }
    void put(const char *text) { append(text, static_cast<qsizetype>(std::strlen(text))); }
    // Keeps the memory, so a buffer given back by the packer can take another page without
    // allocating again.
    void clear() { size_ = 0; }
    const char *data() const { return data_.get(); }
    size_t size() const { return size_; }

private:
    // At least doubles the capacity, so the copying stays proportional to the bytes written. The
    // first growth goes straight to 64 KB; a single append larger than the doubled size gets
    // exactly what it needs.
    void grow(size_t more) {
        const size_t capacity = std::max<size_t>({64 * 1024, capacity_ * 2, size_ + more});
        auto bigger = std::make_unique<char[]>(capacity);
        if (size_) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    size_t size_ = 0, capacity_ = 0;
};

// A number of hundredths, written with its decimal point.
template <class Out>
void putCents(Out &out, long long n) {
    // The sign is written apart because the whole part may be zero: -5 has to come out as "-0.05",
    // and dividing -5 by 100 would lose the minus.
    if (n < 0) {
        out += '-';
        n = -n;
    }
    // Digits are produced from the last to the first, filling buf from its end. The do loop runs
    // at least once, so zero gives "0" and not an empty token.
    long long whole = n / 100;
    const int cents = static_cast<int>(n % 100);
    char buf[24];
    char *end = buf + sizeof buf, *p = end;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    out.append(p, end - p);
    // 1200 gives "12", 1250 gives "12.5" and 1205 gives "12.05": the tens digit is written even
    // when it is 0, the units digit only when it is not.
    if (cents) {
        out += '.';
        out += static_cast<char>('0' + cents / 10);
        if (cents % 10) out += static_cast<char>('0' + cents % 10);
    }
}

// Rounds to the nearest hundredth, halves away from zero. A tiny negative such as -0.001 becomes
// the integer 0, so "-0" can't appear in the output.
long long cents(double v) { return std::llround(v * 100); }

// Numbers with at most two decimals (a few thousandths of a millimetre), no
// trailing zeros: the bulk of a content stream is numbers.
template <class Out>
void putNumber(Out &out, double v) {
    putCents(out, cents(v));
}

template <class Out>
void putInt(Out &out, long long v) {
    char buf[24];
    char *end = buf + sizeof buf, *p = end;
    const bool minus = v < 0;
    // The magnitude is taken in unsigned arithmetic because the most negative long long has no
    // positive counterpart; negating it directly would overflow.
    unsigned long long n = minus ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    if (minus) *--p = '-';
    out.append(p, end - p);
}

template <class Out>
void putHex16(Out &out, quint16 v) {
    // Four capital hex digits with leading zeros kept, as glyph 0x002A gives "002A". The readers
    // of these strings split them in groups of four digits, so a shorter form would shift what
    // follows.
    static const char digits[] = "0123456789ABCDEF";
    const char s[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(s, 4);
}

// Colour parts go from 0–255 to 0–1 with two decimals: 128 is written as 0.5. The alpha is ignored
// here, so callers have to turn away translucent colours first. The operator decides the target:
// "rg" for fills and text, "RG" for strokes.
void putColor(Bytes &out, QRgb c, const char *op) {
    putNumber(out, qRed(c) / 255.0);
    out += ' ';
    putNumber(out, qGreen(c) / 255.0);
    out += ' ';
    putNumber(out, qBlue(c) / 255.0);
    out += ' ';
    out.put(op);
    out += '\n';
}

// A name token of letters, digits and hyphens only (no escapes needed).
QByteArray pdfName(const QString &s) {
    // Other characters are dropped, not replaced, so "Courier New" gives "CourierNew". A name with
    // none of the accepted characters would leave an empty token, hence the fixed fallback.
    QByteArray n;
    for (const QChar c : s)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
            n += static_cast<char>(c.unicode());
    return n.isEmpty() ? QByteArray("Font") : n;
}

// A text string as UTF-16 with its byte order mark, in hex.
QByteArray pdfText(const QString &s) {
    // The code units are written high byte first to agree with the FEFF mark: "A" gives
    // <FEFF0041>. Hex also spares escaping parentheses or backslashes in the title.
    QByteArray out("<FEFF");
    for (const QChar c : s) putHex16(out, c.unicode());
    out += '>';
    return out;
}

// Glyph numbers as the two bytes of a literal string: a third fewer bytes than
// hex digits to write and to compress. The bytes a literal string reads
// otherwise (its delimiters, the escape, line ends) are escaped.
void putGlyph(Bytes &out, quint16 g) {
    // High byte first, as the Identity-H encoding reads two bytes a glyph. Glyph 0x0028 has the
    // low byte '(' and is written as 00, backslash, '('. Without the escapes a delimiter could end
    // the string early, and a bare carriage return would be read as a line feed.
    for (const auto b : {static_cast<char>(g >> 8), static_cast<char>(g & 0xff)}) {
        switch (b) {
            case '(':
            case ')':
            case '\\':
                out += '\\';
                out += b;
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += b;
        }
    }
}

// Deflate with one stream reused for every page. The content streams and the
// pictures take the fastest level: the default one packs them a little
// smaller at nearly three times the time.
class Deflater {
public:
    // A failed start isn't reported at once: ok_ stays false and the first compress returns false,
    // which is where the callers look.
    explicit Deflater(int level = Z_BEST_SPEED) { ok_ = deflateInit(&z_, level) == Z_OK; }
    ~Deflater() {
        if (ok_) deflateEnd(&z_);
    }
    // zlib's internal state points back to its z_stream, so the object must stay where it was
    // initialised; a copy would also release the state twice.
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // False only when zlib fails (no memory): the caller gives up this writer.
    bool compress(const QByteArray &in, QByteArray &out) {
        return compress(in.constData(), static_cast<size_t>(in.size()), out);
    }
    bool compress(const Bytes &in, QByteArray &out) { return compress(in.data(), in.size(), out); }
    bool compress(const char *data, size_t size, QByteArray &out) {
        // The reset drops the previous input but keeps zlib's allocated memory, so one Deflater
        // serves many buffers. Each result is a complete zlib stream of its own.
        if (!ok_ || deflateReset(&z_) != Z_OK) return false;
        // The output gets room for the worst case before starting, so a single call with Z_FINISH
        // has to reach the end of the stream. Any other result counts as a failure. Afterwards the
        // array is cut to the bytes really produced.
        out.resize(static_cast<qsizetype>(deflateBound(&z_, static_cast<uLong>(size))));
        z_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z_.avail_in = static_cast<uInt>(size);
        z_.next_out = reinterpret_cast<Bytef *>(out.data());
        z_.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return false;
        out.resize(static_cast<qsizetype>(z_.total_out));
        return true;
    }

private:
    z_stream z_{};
    bool ok_ = false;
};

// The pages' content streams are packed on a thread of their own while the
// next pages are written: packing them is a third of the time of writing them.
class PagePacker {
public:
    // packed_ gets its full size here and isn't resized later, so the worker can fill one page's
    // slot while the rest of the object is in use.
    explicit PagePacker(size_t pages) : packed_(pages), thread_([this] { work(); }) {}
    // Leaving directPdf early, when a page can't be written, also passes here: the worker still
    // packs what is queued and is joined before the members it uses are destroyed.
    ~PagePacker() { stop(); }
    PagePacker(const PagePacker &) = delete;
    PagePacker &operator=(const PagePacker &) = delete;

    // An empty buffer for the next page: one given back once packed, or a new one.
    Bytes take() {
        // The limit is applied here, before a page is written, and not in add. With fewer than
        // four pages queued the caller goes on, so at most four wait while another may be in the
        // worker's hands. This bounds the memory when writing is faster than packing.
        std::unique_lock lock(mutex_);
        // A few pages at most wait to be packed.
        room_.wait(lock, [this] { return queue_.size() < kWaiting; });
        if (spare_.empty()) return Bytes();
        Bytes b = std::move(spare_.back());
        spare_.pop_back();
        b.clear();
        return b;
    }
    void add(size_t page, Bytes &&content) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({page, std::move(content)});
        }
        // Notified after the lock is released, so the worker doesn't wake just to wait for the
        // mutex.
        ready_.notify_one();
    }
    // Waits for every page added; false when zlib failed.
    bool finish() {
        // Joining the thread comes first: after it no one else touches failed_ or packed_, which
        // is why both can be read without the lock. Call packed() only after finish().
        stop();
        return !failed_;
    }
    const QByteArray &packed(size_t page) const { return packed_[page]; }

private:
    static constexpr size_t kWaiting = 4;
    struct Job {
        size_t page = 0;
        Bytes content;
    };

    void work() {
        Deflater deflater;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                // Closing doesn't discard work: the thread leaves only when the queue is empty, so
                // pages added before stop() are still packed.
                ready_.wait(lock, [this] { return !queue_.empty() || closing_; });
                if (queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            // The job has left the queue, so a writer waiting in take() can go on while this page
            // is being compressed.
            room_.notify_one();
            // Compressed without the lock, or the writer would be held up for the whole packing.
            // Pages have different slots in packed_, so nothing else uses this one meanwhile.
            const bool ok = deflater.compress(job.content, packed_[job.page]);
            std::lock_guard lock(mutex_);
            if (!ok) failed_ = true;
            // The buffer goes back with its capacity, for take() to hand out again.
            spare_.push_back(std::move(job.content));
        }
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        ready_.notify_one();
        // finish() and the destructor both get here; the second time the thread is no longer
        // joinable and the call does nothing.
        if (thread_.joinable()) thread_.join();
    }

    std::vector<QByteArray> packed_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<Job> queue_;
    std::vector<Bytes> spare_;
    bool closing_ = false, failed_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

// Length counts the data alone; the line feed before "endstream" is not part of it. It has to be
// the packed size when the dictionary names a filter.
QByteArray streamObject(const QByteArray &dict, const QByteArray &data) {
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// ---------------------------------------------------------------- TrueType

quint16 be16(const QByteArray &b, qsizetype at) {
    // A read outside the table gives 0 instead of failing, so a truncated font table yields zeros
    // that the callers' own checks or loops can end on. TrueType numbers are big-endian.
    if (at < 0 || at + 2 > b.size()) return 0;
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    return static_cast<quint16>((p[0] << 8) | p[1]);
}

quint32 be32(const QByteArray &b, qsizetype at) {
    if (at < 0 || at + 4 > b.size()) return 0;
    return (static_cast<quint32>(be16(b, at)) << 16) | be16(b, at + 2);
}

// The writing helpers don't check the range: the bytes from at on must already exist in the array.
// append32 makes the room first.
void put16(QByteArray &b, qsizetype at, quint16 v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v & 0xff);
}

void put32(QByteArray &b, qsizetype at, quint32 v) {
    put16(b, at, static_cast<quint16>(v >> 16));
    put16(b, at + 2, static_cast<quint16>(v & 0xffff));
}

void append32(QByteArray &b, quint32 v) {
    const qsizetype at = b.size();
    b.resize(at + 4);
    put32(b, at, v);
}

quint32 tableChecksum(const QByteArray &t) {
    quint32 sum = 0;
    // Sum of big-endian 32-bit words, wrapping at 2^32, with a short last word filled up with
    // zeros. The five bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001, the same as for the
    // padded table in the file.
    for (qsizetype i = 0; i < t.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k) word = (word << 8) | (i + k < t.size() ? static_cast<uchar>(t[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// One font of the document: its TrueType tables, the glyph of each character
// and the glyphs the pages use. The file embedded keeps the glyph numbers and
// empties the outlines of the glyphs no page uses.
class EmbeddedFont {
public:
    // False means that the font can't be embedded and the object should be dropped. Needed are
    // TrueType outlines (a font without a "glyf" table is refused) and headers long enough for the
    // fixed offsets read below.
    bool load(const Font &f, int index) {
        raw_ = QRawFont::fromFont(toQFont(f));
        if (!raw_.isValid()) return false;
        // The tags stand in alphabetical order and fontFile keeps that order, as a TrueType table
        // directory must be sorted by tag. A new one has to be inserted in its place.
        for (const char *tag : {"cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "prep"})
            tables_.push_back({tag, raw_.fontTable(tag)});
        const QByteArray &head = table("head"), &maxp = table("maxp"), &hhea = table("hhea");
        if (table("glyf").isEmpty() || head.size() < 54 || maxp.size() < 6 || hhea.size() < 36) return false;
        unitsPerEm_ = be16(head, 18);
        longLoca_ = be16(head, 50) != 0;
        glyphCount_ = be16(maxp, 4);
        metricsCount_ = be16(hhea, 34);
        // These checks support the rest of the class: the scale divides by unitsPerEm_, closure
        // needs a glyph 0, and loca must hold one offset more than there are glyphs, since an
        // outline ends where the next begins.
        if (unitsPerEm_ == 0 || glyphCount_ == 0 || metricsCount_ == 0 ||
            table("loca").size() < (glyphCount_ + 1) * (longLoca_ ? 4 : 2) || table("hmtx").size() < metricsCount_ * 4)
            return false;
        used_.assign(glyphCount_, false);
        unicode_.assign(glyphCount_, 0);
        // One entry for each UTF-16 unit, so a repeated character costs an array read instead of a
        // call to the font. kUnknown means not asked yet; 0 means asked and missing. The array
        // lives on the heap, which keeps moving the object cheap.
        charGlyph_ = std::make_unique<std::array<quint16, 65536>>();
        charGlyph_->fill(kUnknown);
        const QString style = raw_.styleName().isEmpty() ? QString() : QLatin1Char('-') + raw_.styleName();
        // A subset's name carries a tag of six capitals of its own.
        QByteArray tag("TRVAAA");
        // The index makes the tags of a document's faces differ: face 0 is TRVAAA, face 1 TRVAAB
        // and face 27 TRVABB.
        tag[5] = static_cast<char>('A' + index % 26);
        tag[4] = static_cast<char>('A' + index / 26 % 26);
        baseName_ = tag + '+' + pdfName(raw_.familyName() + style);
        return true;
    }

    // The glyph string of a text (literal string bytes, putGlyph), marking its
    // glyphs used; false when the font lacks a character.
    bool encode(const QString &text, Bytes &out) {
        // On failure the glyphs before the missing character are already in out and marked used.
        // That does no harm because the caller then abandons the whole document.
        for (const QChar c : text) {
            quint16 &g = (*charGlyph_)[c.unicode()];
            if (g == kUnknown) g = lookUp(c);
            if (g == 0) return false;
            // A glyph shared by several characters keeps the first one met, and that is the
            // character a reader gets back when copying the text.
            if (!used_[g]) {
                used_[g] = true;
                unicode_[g] = c.unicode();
            }
            putGlyph(out, g);
        }
        return true;
    }

    // The objects of the font, numbered from first on: the font, its glyph
    // widths, its descriptor, the embedded file and the map back to text.
    static constexpr int kObjects = 5;
    // Call it after the pages are written, since widths, outlines and the text map depend on the
    // glyphs marked by encode. The list has kObjects entries in the order of their numbers, or is
    // empty when zlib fails; the caller tells the two apart by the size.
    QList<QByteArray> objects(int first, Deflater &deflater) const {
        const QByteArray ref1 = QByteArray::number(first + 1), ref2 = QByteArray::number(first + 2),
                         ref3 = QByteArray::number(first + 3), ref4 = QByteArray::number(first + 4);
        QList<QByteArray> o;
        o << "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseName_ + " /Encoding /Identity-H /DescendantFonts [" +
                 ref1 + " 0 R] /ToUnicode " + ref4 + " 0 R >>";
        o << "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseName_ +
                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " + ref2 +
                 " 0 R /CIDToGIDMap /Identity /W " + widths() + " >>";
        o << descriptor(ref3);
        QByteArray file = fontFile(), packed;
        if (!deflater.compress(file, packed)) return {};
        // Length1 is the size of the font file before compression, which the PDF format asks for
        // beside the packed Length.
        o << streamObject("/Length1 " + QByteArray::number(file.size()) + " /Filter /FlateDecode", packed);
        QByteArray cmap = toUnicode();
        if (!deflater.compress(cmap, packed)) return {};
        o << streamObject("/Filter /FlateDecode", packed);
        return o;
    }

private:
    static constexpr quint16 kUnknown = 0xffff;

    const QByteArray &table(const char *tag) const {
        static const QByteArray none;
        for (const auto &t : tables_)
            if (t.first == tag) return t.second;
        return none;
    }

    quint16 lookUp(QChar c) const {
        quint32 g = 0;
        int n = 1;
        // Halves of a surrogate pair are refused, so a text with characters beyond the 16-bit
        // range ends up with the painter. Excluding kUnknown as a glyph number keeps the cache's
        // marker unambiguous.
        if (c.isSurrogate() || !raw_.glyphIndexesForChars(&c, 1, &g, &n) || n != 1 ||
            g >= static_cast<quint32>(glyphCount_) || g >= kUnknown)
            return 0;
        return static_cast<quint16>(g);
    }

    // PDF states font measures in thousandths of the em: an advance of 1229 in a font of 2048
    // units is 600.098, written as 600.1.
    double scaled(double designUnits) const { return designUnits * 1000.0 / unitsPerEm_; }

    // hmtx may have fewer full entries than the font has glyphs; the glyphs past the last entry
    // share its advance, as in fixed-width fonts.
    quint16 advance(quint16 g) const { return be16(table("hmtx"), 4 * std::min<int>(g, metricsCount_ - 1)); }

    // [first [w w w] next [w] ...] for the glyphs used, in thousandths of the em.
    QByteArray widths() const {
        QByteArray w("[");
        // Starting at -2 makes the first used glyph open a run whatever its number. Glyphs 3, 4
        // and 7 with widths 500, 600 and 700 give [3 [500 600] 7 [700]].
        int previous = -2;
        for (int g = 0; g < glyphCount_; ++g) {
            if (!used_[static_cast<size_t>(g)]) continue;
            if (g != previous + 1) {
                if (previous >= 0) w += "] ";
                putInt(w, g);
                w += " [";
            } else {
                w += ' ';
            }
            putNumber(w, scaled(advance(static_cast<quint16>(g))));
            previous = g;
        }
        if (previous >= 0) w += ']';
        w += ']';
        return w;
    }

    QByteArray descriptor(const QByteArray &fileRef) const {
        const QByteArray &head = table("head"), &hhea = table("hhea");
        // These fields are signed: a descender stored as 0xFE00 is -512, which in a font of 2048
        // units gives -250. Read as unsigned it would be a huge positive number.
        const auto s16 = [](quint16 v) { return static_cast<double>(static_cast<qint16>(v)); };
        QByteArray d("<< /Type /FontDescriptor /FontName /" + baseName_ + " /Flags 4 /FontBBox [");
        for (int at : {36, 38, 40, 42}) {
            putNumber(d, scaled(s16(be16(head, at))));
            d += at == 42 ? "]" : " ";
        }
        d += " /ItalicAngle 0 /Ascent ";
        putNumber(d, scaled(s16(be16(hhea, 4))));
        d += " /Descent ";
        putNumber(d, scaled(s16(be16(hhea, 6))));
        d += " /CapHeight ";
        putNumber(d, scaled(s16(be16(hhea, 4))));
        d += " /StemV 80 /FontFile2 " + fileRef + " 0 R >>";
        return d;
    }

    // Start and length of an outline within glyf. The short form of loca stores half the offset,
    // hence the factor 2. Offsets out of order or past the table give an empty span, so the
    // callers can copy or parse it without checking again.
    std::pair<quint32, quint32> glyphSpan(int g) const {
        const QByteArray &loca = table("loca");
        const quint32 a = longLoca_ ? be32(loca, 4 * g) : 2u * be16(loca, 2 * g);
        const quint32 b = longLoca_ ? be32(loca, 4 * (g + 1)) : 2u * be16(loca, 2 * (g + 1));
        const auto size = static_cast<quint32>(table("glyf").size());
        if (a > b || b > size) return {0, 0};
        return {a, b - a};
    }

    // The glyphs to keep: those used, the empty glyph 0 and the parts of
    // composite glyphs.
    std::vector<bool> closure() const {
        std::vector<bool> keep = used_;
        keep[0] = true;
        std::vector<int> pending;
        for (int g = 0; g < glyphCount_; ++g)
            if (keep[static_cast<size_t>(g)]) pending.push_back(g);
        const QByteArray &glyf = table("glyf");
        while (!pending.empty()) {
            const int g = pending.back();
            pending.pop_back();
            const auto [at, length] = glyphSpan(g);
            // A negative contour count marks a composite glyph; simple ones have no parts to
            // follow, and anything shorter than the ten-byte header can't be read.
            if (length < 10 || static_cast<qint16>(be16(glyf, at)) >= 0) continue;
            qsizetype p = at + 10;
            const qsizetype end = at + length;
            for (bool more = true; more && p + 4 <= end;) {
                const quint16 flags = be16(glyf, p), part = be16(glyf, p + 2);
                // A part is queued only when first kept, so shared parts are visited once and
                // fonts whose glyphs refer to each other in a circle still come to an end.
                if (part < glyphCount_ && !keep[part]) {
                    keep[part] = true;
                    pending.push_back(part);
                }
                // Steps over the variable part of the record: the offsets take four bytes as words
                // or two as bytes, then come two, four or eight bytes of scale depending on the
                // flags. A wrong step would read the next part's number from the middle of a
                // record.
                p += 4 + ((flags & 0x0001) ? 4 : 2);
                if (flags & 0x0008)
                    p += 2;
                else if (flags & 0x0040)
                    p += 4;
                else if (flags & 0x0080)
                    p += 8;
                more = (flags & 0x0020) != 0;
            }
        }
        return keep;
    }

    QByteArray fontFile() const {
        const std::vector<bool> keep = closure();
        const QByteArray &glyf = table("glyf");
        QByteArray outlines, loca;
        loca.reserve((glyphCount_ + 1) * 4);
        for (int g = 0; g < glyphCount_; ++g) {
            // The offset is noted before deciding whether to keep the glyph. A dropped one
            // therefore starts where the next starts, which means an empty outline, and the glyph
            // numbers in the pages stay valid.
            append32(loca, static_cast<quint32>(outlines.size()));
            if (!keep[static_cast<size_t>(g)]) continue;
            const auto [at, length] = glyphSpan(g);
            outlines.append(glyf.constData() + at, length);
            while (outlines.size() % 4) outlines += '\0';
        }
        append32(loca, static_cast<quint32>(outlines.size()));
        QByteArray head = table("head");
        put32(head, 8, 0);   // checksum adjustment: not recomputed
        put16(head, 50, 1);  // long offsets in the new loca
        std::vector<std::pair<const char *, QByteArray>> out;
        for (const auto &t : tables_) {
            const QByteArray tag(t.first);
            const QByteArray &data = tag == "glyf" ? outlines : tag == "loca" ? loca : tag == "head" ? head : t.second;
            // Tables the font lacks are left out of the directory; "cvt ", "fpgm" and "prep"
            // aren't demanded by load.
            if (!data.isEmpty()) out.push_back({t.first, data});
        }
        const auto count = static_cast<quint16>(out.size());
        // Search fields of the directory, from the largest power of two not above the count. With
        // nine tables: power 8 and log 3, so 128, 3 and 144 - 128 = 16.
        quint16 power = 1, log = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log;
        }
        QByteArray file;
        append32(file, 0x00010000);
        file.resize(12);
        put16(file, 4, count);
        put16(file, 6, static_cast<quint16>(power * 16));
        put16(file, 8, log);
        put16(file, 10, static_cast<quint16>(count * 16 - power * 16));
        // The data begins after the 12-byte header and 16 bytes per table, at 156 for nine. The
        // directory records the true length while the offset advances by the padded one, 5
        // counting as 8; it must match the padding written in the loop below.
        quint32 offset = 12 + 16u * count;
        for (const auto &[tag, data] : out) {
            file.append(tag, 4);
            append32(file, tableChecksum(data));
            append32(file, offset);
            append32(file, static_cast<quint32>(data.size()));
            offset += static_cast<quint32>((data.size() + 3) & ~qsizetype(3));
        }
        for (const auto &t : out) {
            file += t.second;
            while (file.size() % 4) file += '\0';
        }
        return file;
    }

    QByteArray toUnicode() const {
        QByteArray m(
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
        std::vector<int> glyphs;
        for (int g = 0; g < glyphCount_; ++g)
            if (used_[static_cast<size_t>(g)]) glyphs.push_back(g);
        // A bfchar block may hold at most 100 entries, so 250 glyphs are written as blocks of 100,
        // 100 and 50.
        for (size_t i = 0; i < glyphs.size(); i += 100) {
            const size_t n = std::min<size_t>(100, glyphs.size() - i);
            putInt(m, static_cast<long long>(n));
            m += " beginbfchar\n";
            for (size_t k = i; k < i + n; ++k) {
                m += '<';
                putHex16(m, static_cast<quint16>(glyphs[k]));
                m += "> <";
                putHex16(m, unicode_[static_cast<size_t>(glyphs[k])]);
                m += ">\n";
            }
            m += "endbfchar\n";
        }
        m += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        return m;
    }

    QRawFont raw_;
    std::vector<std::pair<const char *, QByteArray>> tables_;
    int unitsPerEm_ = 0, glyphCount_ = 0, metricsCount_ = 0;
    bool longLoca_ = false;
    std::vector<bool> used_;
    std::vector<char16_t> unicode_;
    std::unique_ptr<std::array<quint16, 65536>> charGlyph_;
    QByteArray baseName_;
};

// ---------------------------------------------------------------- pictures

// The objects of a picture: the image, and its transparency when it has one.
int imageObjectCount(const QImage &image) { return image.hasAlphaChannel() ? 2 : 1; }

// A picture as an image object, and its transparency as a second one.
QList<QByteArray> imageObjects(const QImage &source, int first, Deflater &deflater) {
    const bool alpha = source.hasAlphaChannel();
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels, packed;
    // Rows that follow one another without padding (most) are packed where they are.
    const qsizetype row = static_cast<qsizetype>(rgb.width()) * 3;
    if (rgb.bytesPerLine() == row) {
        if (!deflater.compress(reinterpret_cast<const char *>(rgb.constBits()), static_cast<size_t>(rgb.sizeInBytes()),
                               packed))
            return {};
    } else {
        pixels.reserve(row * rgb.height());
        for (int y = 0; y < rgb.height(); ++y) pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), row);
        if (!deflater.compress(pixels, packed)) return {};
    }
    const QByteArray size =
        "/Width " + QByteArray::number(rgb.width()) + " /Height " + QByteArray::number(rgb.height());
    QList<QByteArray> o;
    QByteArray dict = "/Type /XObject /Subtype /Image " + size +
                      " /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                      "/Interpolate true /Filter /FlateDecode";
    // The mask takes the number right after the picture's, the second of the two reserved for it.
    if (alpha) dict += " /SMask " + QByteArray::number(first + 1) + " 0 R";
    o << streamObject(dict, packed);
    if (alpha) {
        const QImage mask = source.convertToFormat(QImage::Format_Alpha8);
        pixels.clear();
        for (int y = 0; y < mask.height(); ++y)
            pixels.append(reinterpret_cast<const char *>(mask.constScanLine(y)), mask.width());
        if (!deflater.compress(pixels, packed)) return {};
        o << streamObject("/Type /XObject /Subtype /Image " + size +
                              " /ColorSpace /DeviceGray /BitsPerComponent 8 /Interpolate true /Filter /FlateDecode",
                          packed);
    }
    return o;
}

// ---------------------------------------------------------------- pages

bool solidOrNone(QRgb c) { return qAlpha(c) == 0 || qAlpha(c) == 255; }

// The content stream of one page. Texts that follow one another stay in one
// text object; colours and line styles are set only when they change.
class PageWriter {
public:
    // Made anew for each page: a content stream starts with the default graphics state, so the
    // remembered colours, pen and font must start unset too. The faces and imageUsed are shared
    // across pages and collect what was used.
    PageWriter(std::vector<EmbeddedFont> &faces, const std::vector<int> &faceOf, std::vector<bool> &imageUsed,
               const Document &doc, const DocPage &page)
        : faces_(faces), faceOf_(faceOf), imageUsed_(imageUsed), doc_(doc), height_(page.height * kPointsPerMm) {}

    // False when an item needs the painter.
    bool write(const std::vector<Item> &items, Bytes &out) {
        out_ = &out;
        for (const Item &it : items) {
            // Text may follow text inside an open text object, but paths and pictures aren't
            // allowed there, so endText runs before the other kinds. Item kinds not listed give
            // false.
            const bool ok = it.kind == ItemKind::Text ? text(it)
                                                      : (endText(), it.kind == ItemKind::Rect    ? rect(it)
                                                                    : it.kind == ItemKind::Line  ? line(it)
                                                                    : it.kind == ItemKind::Image ? image(it)
                                                                                                 : false);
            if (!ok) return false;
        }
        endText();
        return true;
    }

private:
    double x(double mm) const { return mm * kPointsPerMm; }
    // The document counts y down from the top of the sheet and PDF counts up from the bottom. On
    // an A4 page, 0 mm becomes 841.89 and 297 mm becomes 0.
    double y(double mm) const { return height_ - mm * kPointsPerMm; }

    void point(double xmm, double ymm, const char *op) {
        putNumber(*out_, x(xmm));
        *out_ += ' ';
        putNumber(*out_, y(ymm));
        *out_ += ' ';
        out_->put(op);
        *out_ += '\n';
    }

    void fillColor(QRgb c) {
        // fillSet_ is needed beside the value because 0 is itself a possible QRgb. Text and filled
        // boxes share this colour.
        if (fill_ == c && fillSet_) return;
        putColor(*out_, c, "rg");
        fill_ = c;
        fillSet_ = true;
    }

    void stroke(QRgb c, double widthMm, int cap) {
        if (!strokeSet_ || stroke_ != c) putColor(*out_, c, "RG");
        // A pen of zero or less is also raised to this minimum of 0.12 points, so a line item
        // without a width still shows.
        const double w = std::max(kThinnestPt, widthMm * kPointsPerMm);
        if (!strokeSet_ || width_ != w) {
            putNumber(*out_, w);
            *out_ += " w\n";
        }
        if (!strokeSet_ || cap_ != cap) {
            // Line ends as the painter's pens: flat for lines, square with
            // bevelled corners for borders.
            out_->put(cap == 0 ? "0 J 0 j\n" : "2 J 2 j\n");
        }
        stroke_ = c;
        width_ = w;
        cap_ = cap;
        strokeSet_ = true;
    }

    bool text(const Item &it) {
        // These refusals come before anything is written for the item; any false ends the direct
        // writing of the document.
        if (it.font < 0 || it.font >= static_cast<int>(faceOf_.size()) || qAlpha(it.color) != 255) return false;
        const Font &f = doc_.fonts[static_cast<size_t>(it.font)];
        const int face = faceOf_[static_cast<size_t>(it.font)];
        // The painter draws underlines and strikes; a face that cannot be embedded goes to it too.
        if (face < 0 || f.underline || f.strikeOut) return false;
        if (it.text.isEmpty()) return true;
        EmbeddedFont &font = faces_[static_cast<size_t>(face)];
        if (!inText_) {
            *out_ += "BT\n";
            inText_ = true;
            // BT puts the text position back at the origin, so the first Td of the object has to
            // carry the full coordinates. Forgetting the font makes each text object name its own.
            font_ = -1;
            atX_ = atY_ = 0;
        }
        fillColor(it.color);
        // Compared by the document's font and not by face: two sizes of one face share the /F name
        // but need a new Tf for the size.
        if (font_ != it.font) {
            *out_ += "/F";
            putInt(*out_, face);
            *out_ += ' ';
            putNumber(*out_, f.size > 0 ? f.size : 9);
            *out_ += " Tf\n";
            font_ = it.font;
        }
        // Each text starts where the one before it did, moved (in whole
        // hundredths, so that the moves add up to the places exactly).
        const long long toX = cents(x(it.origin.x())), toY = cents(y(it.origin.y()));
        putCents(*out_, toX - atX_);
        *out_ += ' ';
        putCents(*out_, toY - atY_);
        *out_ += " Td(";
        atX_ = toX;
        atY_ = toY;
        if (!font.encode(it.text, *out_)) return false;
        *out_ += ")Tj\n";
        return true;
    }

    void endText() {
        if (!inText_) return;
        *out_ += "ET\n";
        inText_ = false;
    }

    bool rect(const Item &it) {
        const bool border = it.pen > 0, filled = qAlpha(it.fill) != 0;
        if (!solidOrNone(it.fill) || (border && qAlpha(it.color) != 255)) return false;
        if (!border && !filled) return true;
        // Colours and pen are set before the path begins, as PDF doesn't allow those operators
        // between building a path and painting it.
        if (filled) fillColor(it.fill);
        if (border) stroke(it.color, it.pen, 2);
        // Puts the edges in order if the box was given with a negative width or height, which the
        // corner arithmetic of roundedPath depends on.
        const QRectF r = it.rect.normalized();
        if (it.radius > 0)
            roundedPath(r, it.radius);
        else
            rectPath(r);
        out_->put(border && filled ? "B\n" : border ? "S\n" : "f\n");
        return true;
    }

    void rectPath(const QRectF &r) {
        // The "re" operator takes the lower left corner with width and height growing up and
        // right, hence the bottom edge of the box and not its top.
        putNumber(*out_, x(r.left()));
        *out_ += ' ';
        putNumber(*out_, y(r.bottom()));
        *out_ += ' ';
        putNumber(*out_, r.width() * kPointsPerMm);
        *out_ += ' ';
        putNumber(*out_, r.height() * kPointsPerMm);
        *out_ += " re\n";
    }

    // A rectangle with quarter ellipses of that radius (mm) at its corners.
    void roundedPath(const QRectF &r, double radius) {
        // Each radius stops at half its side so that opposite corners can't overlap: a box of 10 ×
        // 4 mm with radius 3 gets rx 3 and ry 2, and the straight parts of its short sides shrink
        // to nothing.
        const double rx = std::min(radius, r.width() / 2), ry = std::min(radius, r.height() / 2);
        constexpr double k = 0.5522847498;  // the control points of a quarter circle
        const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
        // Goes round from the top edge to the right, bottom and left sides. The control points lie
        // k times the radius from the ends of each arc, along the sides, which makes the curve
        // meet the straight parts smoothly.
        point(l + rx, t, "m");
        point(rt - rx, t, "l");
        curve(rt - rx + k * rx, t, rt, t + ry - k * ry, rt, t + ry);
        point(rt, b - ry, "l");
        curve(rt, b - ry + k * ry, rt - rx + k * rx, b, rt - rx, b);
        point(l + rx, b, "l");
        curve(l + rx - k * rx, b, l, b - ry + k * ry, l, b - ry);
        point(l, t + ry, "l");
        curve(l, t + ry - k * ry, l + rx - k * rx, t, l + rx, t);
        *out_ += "h\n";
    }

    void curve(double x1, double y1, double x2, double y2, double x3, double y3) {
        for (const auto &[px, py] : {std::pair{x1, y1}, std::pair{x2, y2}, std::pair{x3, y3}}) {
            putNumber(*out_, x(px));
            *out_ += ' ';
            putNumber(*out_, y(py));
            *out_ += ' ';
        }
        *out_ += "c\n";
    }

    bool line(const Item &it) {
        if (!solidOrNone(it.color)) return false;
        if (qAlpha(it.color) == 0) return true;
        stroke(it.color, it.pen, 0);
        point(it.origin.x(), it.origin.y(), "m");
        point(it.end.x(), it.end.y(), "l");
        *out_ += "S\n";
        return true;
    }

    bool image(const Item &it) {
        // An item without a usable picture draws nothing and isn't an error, so the rest of the
        // page is still written.
        if (it.image < 0 || it.image >= static_cast<int>(doc_.images.size())) return true;
        const QImage &img = doc_.images[static_cast<size_t>(it.image)];
        if (img.isNull()) return true;
        // Tells directPdf to write this picture and name it in the resources. The /I number below
        // is the index in doc.images and must match that name.
        imageUsed_[static_cast<size_t>(it.image)] = true;
        const QRectF target = imageArea(it, img);
        *out_ += "q\n";
        // The clip has to be set before the matrix below, since it is given in page points. It
        // lasts until the Q that closes the picture.
        if (it.scale == ImageScale::Original) {
            rectPath(it.rect);
            *out_ += "W n\n";
        }
        // PDF draws a picture in a square of one unit, so the matrix holds its width and height in
        // points and then its lower left corner. point() supplies the last two numbers along with
        // the operator.
        putNumber(*out_, target.width() * kPointsPerMm);
        *out_ += " 0 0 ";
        putNumber(*out_, target.height() * kPointsPerMm);
        *out_ += ' ';
        point(target.left(), target.bottom(), "cm");
        *out_ += "/I";
        putInt(*out_, it.image);
        *out_ += " Do\nQ\n";
        // The saved state came back: colours and pens as before the picture.
        return true;
    }

    std::vector<EmbeddedFont> &faces_;
    const std::vector<int> &faceOf_;
    std::vector<bool> &imageUsed_;
    const Document &doc_;
    double height_;
    Bytes *out_ = nullptr;
    bool inText_ = false;
    int font_ = -1;
    long long atX_ = 0, atY_ = 0;  // where the last text started, in hundredths of a point
    QRgb fill_ = 0, stroke_ = 0;
    bool fillSet_ = false, strokeSet_ = false;
    double width_ = 0;
    int cap_ = -1;
};

// ---------------------------------------------------------------- the file

class FileWriter {
public:
    // Object numbers are handed out before the objects are written.
    int reserve(int count = 1) {
        // Numbers start at 1, as object 0 is the head of the free list. The -1 marks a number
        // handed out but not written yet, which finish() looks for.
        const int first = static_cast<int>(offsets_.size()) + 1;
        offsets_.resize(offsets_.size() + static_cast<size_t>(count), -1);
        return first;
    }

    void object(int number, const QByteArray &body) {
        // The position is taken before a byte of the object is added, because the cross-reference
        // table must point at its number. Objects may be written in any order.
        offsets_[static_cast<size_t>(number - 1)] = file_.size();
        putInt(file_, number);
        file_ += " 0 obj\n";
        file_ += body;
        file_ += "\nendobj\n";
    }

    QByteArray finish(int catalog, int info) {
        const qsizetype xref = file_.size();
        file_ += "xref\n0 ";
        putInt(file_, static_cast<long long>(offsets_.size()) + 1);
        file_ += "\n0000000000 65535 f \n";
        for (const qsizetype at : offsets_) {
            // An object reserved and never written would be a broken file.
            if (at < 0) return {};
            // Entries must be exactly 20 bytes: ten digits of offset, five of generation, the
            // letter, and the separators including the space before the line feed.
            file_ += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
        }
        file_ += "trailer\n<< /Size " + QByteArray::number(static_cast<qsizetype>(offsets_.size()) + 1) + " /Root " +
                 QByteArray::number(catalog) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" +
                 QByteArray::number(xref) + "\n%%EOF\n";
        return file_;
    }

private:
    // The four bytes above 127 in the second line mark the file as binary for programs that would
    // treat it as text. The soft masks of pictures need version 1.4.
    QByteArray file_ = QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    std::vector<qsizetype> offsets_;
};

// The faces the document's fonts are drawn with (a font differs from another
// in size alone, or in its lines, and is the same face): the face of each
// font, -1 for one that cannot be embedded. A page that uses such a font
// sends the document to the painter.
std::vector<int> loadFaces(const Document &doc, std::vector<EmbeddedFont> &faces) {
    std::vector<Font> keys;
    std::vector<int> faceOf;
    for (const Font &f : doc.fonts) {
        Font key = f;
        // Fixing the size and clearing the lines makes such variants compare equal. Fonts A at 9,
        // A at 12 and B at 9 give faces 0, 0 and 1.
        key.size = 9;
        key.underline = key.strikeOut = false;
        const auto known = std::find(keys.begin(), keys.end(), key);
        if (known != keys.end()) {
            faceOf.push_back(faceOf[static_cast<size_t>(known - keys.begin())]);
        } else {
            EmbeddedFont face;
            const bool ok = face.load(key, static_cast<int>(faces.size()));
            // A failure is remembered like a success, so later fonts with the same key get -1
            // without loading again. A failed face takes no place in faces, which keeps the
            // numbers without gaps.
            faceOf.push_back(ok ? static_cast<int>(faces.size()) : -1);
            if (ok) faces.push_back(std::move(face));
        }
        // Added for repeated keys too: keys and faceOf must stay the same length for the position
        // found in one to be valid in the other.
        keys.push_back(key);
    }
    return faceOf;
}

// Rich text anywhere: known before any page is written.
bool needsPainter(const Document &doc) {
    for (const DocPage &page : doc.pages)
        for (const Item &it : page.items)
            if (it.kind == ItemKind::RichText) return true;
    return false;
}

}  // namespace

// An empty result means that the document has to be drawn in another way. That can be known at
// once, for no pages or rich text, or after some pages have been written; what was built until
// then is thrown away.
std::optional<QByteArray> directPdf(const Document &doc) {
    if (doc.pages.empty() || needsPainter(doc)) return std::nullopt;
    std::vector<EmbeddedFont> faces;
    const std::vector<int> faceOf = loadFaces(doc, faces);
    std::vector<bool> imageUsed(doc.images.size(), false);

    FileWriter file;
    Deflater deflater, fontDeflater(Z_DEFAULT_COMPRESSION);  // the fonts go once: packed tighter
    // The numbers are settled first because the objects refer to one another: pages name the tree
    // and the resources before either is written.
    const int catalog = file.reserve(), tree = file.reserve(), resources = file.reserve(), info = file.reserve();
    std::vector<int> fontObjects(faces.size()), imageObjectsAt(doc.images.size());
    for (int &first : fontObjects) first = file.reserve(EmbeddedFont::kObjects);
    for (size_t i = 0; i < doc.images.size(); ++i) imageObjectsAt[i] = file.reserve(imageObjectCount(doc.images[i]));

    // The pages, each with its content stream.
    QByteArray kids;
    std::vector<std::pair<int, QByteArray>> pageObjects;
    {
        // The packer lives in this block, so its thread has ended before the fonts and pictures
        // are written.
        PagePacker packer(doc.pages.size());
        for (size_t i = 0; i < doc.pages.size(); ++i) {
            const DocPage &page = doc.pages[i];
            Bytes content = packer.take();
            PageWriter writer(faces, faceOf, imageUsed, doc, page);
            if (!writer.write(page.items, content)) return std::nullopt;
            packer.add(i, std::move(content));
            // The page takes the first number and its content stream the next, which is what the
            // "+ 1" below and in the writing loop rely on.
            const int pageObject = file.reserve(2);
            QByteArray p("<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /MediaBox [0 0 ");
            putNumber(p, page.width * kPointsPerMm);
            p += ' ';
            putNumber(p, page.height * kPointsPerMm);
            p += "] /Resources " + QByteArray::number(resources) + " 0 R /Contents " +
                 QByteArray::number(pageObject + 1) + " 0 R >>";
            pageObjects.emplace_back(pageObject, std::move(p));
            kids += QByteArray::number(pageObject) + " 0 R ";
        }
        if (!packer.finish()) return std::nullopt;
        // Page objects wait until here because the packed streams can be read only after finish().
        for (size_t i = 0; i < pageObjects.size(); ++i) {
            file.object(pageObjects[i].first, pageObjects[i].second);
            file.object(pageObjects[i].first + 1, streamObject("/Filter /FlateDecode", packer.packed(i)));
        }
    }

    // What the pages refer to: fonts, pictures, the page tree.
    QByteArray res("<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font << ");
    for (size_t i = 0; i < faces.size(); ++i) {
        // The pages are done, so the used glyphs are final. A face loaded but used by no page is
        // still written, since its numbers are reserved and the resources name it.
        const QList<QByteArray> objects = faces[i].objects(fontObjects[i], fontDeflater);
        if (objects.size() != EmbeddedFont::kObjects) return std::nullopt;
        for (int k = 0; k < EmbeddedFont::kObjects; ++k) file.object(fontObjects[i] + k, objects[k]);
        res +=
            "/F" + QByteArray::number(static_cast<qsizetype>(i)) + ' ' + QByteArray::number(fontObjects[i]) + " 0 R ";
    }
    res += ">> /XObject << ";
    for (size_t i = 0; i < doc.images.size(); ++i) {
        const int count = imageObjectCount(doc.images[i]);
        // A picture no page shows still fills its reserved numbers, with nulls.
        const QList<QByteArray> objects = imageUsed[i] ? imageObjects(doc.images[i], imageObjectsAt[i], deflater)
                                                       : QList<QByteArray>(count, QByteArray("null"));
        // An empty list means zlib failed. Going on would leave reserved numbers unwritten.
        if (objects.size() != count) return std::nullopt;
        for (int k = 0; k < objects.size(); ++k) file.object(imageObjectsAt[i] + k, objects[k]);
        if (imageUsed[i])
            res += "/I" + QByteArray::number(static_cast<qsizetype>(i)) + ' ' + QByteArray::number(imageObjectsAt[i]) +
                   " 0 R ";
    }
    res += ">> >>";
    // One resource dictionary serves the whole document, so it is written last, once the pages
    // have shown which pictures they use.
    file.object(resources, res);
    file.object(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(doc.pageCount()) + " >>");
    file.object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    file.object(info, "<< /Title " + pdfText(doc.title) + " /Creator (Tarvo) /Producer (Tarvo) >>");
    QByteArray bytes = file.finish(catalog, info);
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

}  // namespace rpt
