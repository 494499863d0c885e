/*
 * Loads a statement's rows or a data set into memory column by column, as codes into a list of
 * distinct values, as doubles, or as both. Code 0 and NaN stand for null. For a statement, one
 * thread fetches rows into batches, a second one encodes them through per-column dictionaries, and
 * text and dates are decoded once per distinct value at the end. Float and scaled columns get
 * their codes only when a caller first asks for their members. The row count has to be set before
 * members or nulls are looked up, since those loops run over it. Column blocks come from an arena
 * of recycled 2 MiB slabs.
 */
#include "plataforma/pivote/store.h"

#include "plataforma/datos/query.h"
#include "plataforma/fb/fb.h"

#include <QDateTime>

#include <sys/mman.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace pivot {

namespace {

// Both the size of a slab and its alignment: 2 × 1,048,576 = 2,097,152 bytes.
constexpr size_t kSlab = size_t(2) << 20;
// Slabs a store gave back, kept for the next load: memory the process has
// already written to is much cheaper to fill than fresh memory.
constexpr size_t kSlabsGuardados = 128;

// The lock and the list it guards are shared by the arenas of the whole process, so any use of
// reserva() has to hold this mutex.
std::mutex &mutexReserva() {
    static std::mutex m;
    return m;
}
std::vector<unsigned char *> &reserva() {
    static std::vector<unsigned char *> r;
    return r;
}

// Takes a kept slab if there is one, otherwise maps a new one. A kept slab still holds its old
// contents, so callers can't count on zeroed memory. The lock is released before mapping, so that
// a slow system call doesn't hold up other loads.
unsigned char *slabNuevo() {
    {
        std::lock_guard<std::mutex> g(mutexReserva());
        if (!reserva().empty()) {
            unsigned char *s = reserva().back();
            reserva().pop_back();
            return s;
        }
    }
    // One slab of slack, so that the slab starts on a huge-page boundary.
    const size_t total = kSlab * 2;
    void *p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t base = reinterpret_cast<uintptr_t>(p);
    // Rounds up to the next multiple of kSlab. With base 0x123000 the slab starts at 0x200000; the
    // 0xDD000 bytes before it and the 0x123000 bytes after it are unmapped, which together make up
    // the slab of slack.
    const uintptr_t inicio = (base + kSlab - 1) / kSlab * kSlab;
    // Skipped when base was already aligned, because munmap rejects a length of zero; the slack is
    // then wholly at the end.
    if (inicio > base) munmap(p, inicio - base);
    const uintptr_t fin = base + total;
    if (fin > inicio + kSlab) munmap(reinterpret_cast<void *>(inicio + kSlab), fin - inicio - kSlab);
    auto *slab = reinterpret_cast<unsigned char *>(inicio);
    // Only a hint: if the kernel refuses it, the slab works just the same on ordinary pages, so
    // the result isn't checked.
    madvise(slab, kSlab, MADV_HUGEPAGE);
    return slab;
}

// Keeps up to 128 slabs, that is 256 MiB, and unmaps the rest. The trimming in slabNuevo left
// exactly kSlab bytes mapped at s, so this one call frees the whole slab.
void slabDevuelto(unsigned char *s) {
    {
        std::lock_guard<std::mutex> g(mutexReserva());
        if (reserva().size() < kSlabsGuardados) {
            reserva().push_back(s);
            return;
        }
    }
    munmap(s, kSlab);
}

}  // namespace

// Pointers handed out by allocate end here: the slabs may be filled by another arena at once.
BlockArena::~BlockArena() {
    for (const Slab &s : slabs_) slabDevuelto(s.base);
}

// Hands out the next bytes of the last slab; nothing is freed one by one. A request must not
// exceed kSlab, and as no padding is added, the sizes asked for must themselves keep the
// alignment. With 2,000,000 bytes used, a request for 131,072 doesn't fit, so a new slab is opened
// and the last 97,152 bytes of the old one stay unused. The lock is needed because two threads can
// fill columns of one store during a load.
void *BlockArena::allocate(size_t bytes) {
    std::lock_guard<std::mutex> g(m_);
    if (slabs_.empty() || used_ + bytes > slabs_.back().size) {
        slabs_.push_back({slabNuevo(), kSlab});
        used_ = 0;
    }
    void *r = slabs_.back().base + used_;
    used_ += bytes;
    return r;
}

// Counts whole slabs, including the parts not handed out yet.
size_t BlockArena::bytes() const {
    std::lock_guard<std::mutex> g(m_);
    return slabs_.size() * kSlab;
}

namespace {

// Null among the doubles. NaN is unequal even to itself, so it has to be tested with std::isnan.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

// Spreads the influence of the high bits down to the low ones, which are the only ones the table
// masks keep. Each step can be undone, so two different 64-bit keys never give the same result.
inline uint64_t mezclar(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Mixes eight bytes at a time and then a tail of 0 to 7 bytes padded with zeros. The length goes
// into the seed because the padding alone would make "a" and "a" followed by a zero byte look
// alike. Words are read in the machine's byte order, so the hashes are only good within the
// process.
inline uint64_t hashBytes(const unsigned char *p, size_t n) {
    uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
    while (n >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = mezclar(h ^ v);
        p += 8;
        n -= 8;
    }
    uint64_t v = 0;
    std::memcpy(&v, p, n);
    return mezclar(h ^ v);
}

// Distinct byte strings of one column and their codes (1, 2, ...), in an
// open-addressing table over one arena.
class ByteDictionary {
public:
    // The slot count has to stay a power of two, since positions are taken with size - 1 as a
    // mask. add keeps the table at most half full, so a free slot always ends the search.
    ByteDictionary() : slots_(64, 0) {}

    // The code of the bytes, or 0 when they are new (the caller then adds them).
    uint32_t find(const unsigned char *p, uint32_t n, uint64_t h, size_t &slot) const {
        // On a miss, slot is left at the free position where the search stopped. It is good only
        // for an add that follows directly, as another add may take it or move the table.
        const size_t mask = slots_.size() - 1;
        slot = size_t(h) & mask;
        for (;;) {
            const uint32_t code = slots_[slot];
            if (code == 0) return 0;
            const Entry &e = entries_[code - 1];
            // The hash and the length rule out most entries cheaply; the bytes decide, so equal
            // hashes of different values do no harm.
            if (e.hash == h && e.len == n && std::memcmp(arena_.data() + e.off, p, n) == 0) return code;
            slot = (slot + 1) & mask;
        }
    }
    // Needs the hash and the slot of a find that has just returned 0. Codes are the entry's
    // position plus one, which leaves 0 for a free slot here and for null in the columns. The 33rd
    // entry makes 66 > 64, and the table grows to 128 slots.
    uint32_t add(const unsigned char *p, uint32_t n, uint64_t h, size_t slot) {
        entries_.push_back({h, uint32_t(arena_.size()), n});
        arena_.insert(arena_.end(), p, p + n);
        const uint32_t code = uint32_t(entries_.size());
        slots_[slot] = code;
        if (entries_.size() * 2 > slots_.size()) crecer();
        return code;
    }
    uint32_t size() const { return uint32_t(entries_.size()); }
    // The code must come from this dictionary and not be 0. The pointer goes into the arena, so
    // the next add may invalidate it.
    const unsigned char *bytes(uint32_t code, uint32_t &n) const {
        const Entry &e = entries_[code - 1];
        n = e.len;
        return arena_.data() + e.off;
    }

private:
    struct Entry {
        uint64_t hash;
        uint32_t off;
        uint32_t len;
    };
    // Places the codes again from the stored hashes. The entries are known to differ, so no bytes
    // are compared, and codes already given out don't change.
    void crecer() {
        std::vector<uint32_t> nuevo(slots_.size() * 2, 0);
        const size_t mask = nuevo.size() - 1;
        for (uint32_t c = 1; c <= entries_.size(); ++c) {
            size_t s = size_t(entries_[c - 1].hash) & mask;
            while (nuevo[s]) s = (s + 1) & mask;
            nuevo[s] = c;
        }
        slots_.swap(nuevo);
    }
    std::vector<uint32_t> slots_;
    std::vector<Entry> entries_;
    std::vector<unsigned char> arena_;
};

// Distinct 64-bit keys (integers, or a double's bits) and their codes.
class NumberDictionary {
public:
    NumberDictionary() : slots_(64) {}
    // Same contract as ByteDictionary::find. A slot is free when its code is 0, not its key,
    // because 0 is a valid key.
    uint32_t find(uint64_t k, size_t &slot) const {
        const size_t mask = slots_.size() - 1;
        slot = size_t(mezclar(k)) & mask;
        for (;;) {
            const Slot &s = slots_[slot];
            if (s.code == 0) return 0;
            if (s.key == k) return s.code;
            slot = (slot + 1) & mask;
        }
    }
    uint32_t add(uint64_t k, size_t slot) {
        const uint32_t code = ++count_;
        slots_[slot] = {k, code};
        if (size_t(count_) * 2 > slots_.size()) crecer();
        return code;
    }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t code = 0;
    };
    // Hashes are worked out again from the keys, as they aren't stored; the codes move along
    // unchanged.
    void crecer() {
        std::vector<Slot> nuevo(slots_.size() * 2);
        const size_t mask = nuevo.size() - 1;
        for (const Slot &s : slots_) {
            if (!s.code) continue;
            size_t i = size_t(mezclar(s.key)) & mask;
            while (nuevo[i].code) i = (i + 1) & mask;
            nuevo[i] = s;
        }
        slots_.swap(nuevo);
    }
    std::vector<Slot> slots_;
    uint32_t count_ = 0;
};

// Unscaled integers keep both a double, for calculating, and a code, for grouping; other numeric
// types load as doubles only.
bool esEntero(db::FieldType t) {
    return t == db::FieldType::SmallInt || t == db::FieldType::Integer || t == db::FieldType::LargeInt;
}

// Indexed by the number of decimals; readers limit it to 18, the last entry.
const double kPotencias[] = {1,    10,   100,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// How one statement column is read from the row buffer.
enum class Lectura { Corto, Largo, Largo64, Flotante, Doble, Bytes, Varying, Variante };

// How one column is read, with its state during the load. A single thread uses each reader, so it
// has no lock. codigos and numeros are both set for unscaled integers.
struct Lector {
    int columna = 0;
    Lectura lectura = Lectura::Variante;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned longitud = 0;
    int escala = 0;
    bool codigos = false;   // members kept
    bool numeros = false;   // facts kept
    bool recortar = false;  // CHAR padding dropped
    ByteDictionary bytes;
    NumberDictionary enteros;
    // The previous row's value: runs of equal values skip the dictionary.
    std::vector<unsigned char> anterior;
    uint32_t codigoAnterior = 0;
    // Needed besides anterior because an empty text also leaves anterior empty; without it, a
    // first empty value would take code 0 and turn into null.
    bool hayAnterior = false;
};

// Order of members: nulls first, then numbers by value and dates by time. Anything else, mixed
// types included, is compared as text.
int compararValores(const QVariant &a, const QVariant &b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const int ta = a.typeId(), tb = b.typeId();
    auto numero = [](int t) {
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Short ||
               t == QMetaType::UInt || t == QMetaType::ULongLong || t == QMetaType::Float;
    };
    if (numero(ta) && numero(tb)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QDate && tb == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Case only breaks ties: "ana" and "Ana" are equal in the first comparison, and the second
    // puts "Ana" first. Zero is thus left for identical texts.
    const QString x = a.toString(), y = b.toString();
    const int c = QString::compare(x, y, Qt::CaseInsensitive);
    return c != 0 ? c : QString::compare(x, y, Qt::CaseSensitive);
}

}  // namespace

// Text that is equal exactly when two values count as the same member. The first letter keeps
// types apart: the number 5 gives "n5" and the text "5" gives "s5". Integers and doubles share
// "n", and 17 digits are enough to tell any two doubles apart. A date is keyed by the start of its
// day, so it matches a date-time at that moment.
QString valueKey(const QVariant &v) {
    if (v.isNull()) return QStringLiteral("\x01");
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return QStringLiteral("n") + QString::number(v.toDouble(), 'g', 17);
        case QMetaType::QDateTime:
            return QStringLiteral("t") + v.toDateTime().toString(Qt::ISODateWithMs);
        case QMetaType::QDate:
            return QStringLiteral("t") + v.toDate().startOfDay().toString(Qt::ISODateWithMs);
        default:
            return QStringLiteral("s") + v.toString();
    }
}

// ranks_ grows together with columns_, as both are indexed by the number returned. Columns are
// held by pointer, so the address of one stays valid while more are added.
int ColumnStore::addColumn(const QString &name, db::FieldType type, int size, int scale) {
    auto c = std::make_unique<Column>();
    c->codes.setArena(arena_.get());
    c->numbers.setArena(arena_.get());
    c->name = name;
    c->type = type;
    c->size = size;
    c->scale = scale;
    columns_.push_back(std::move(c));
    ranks_.emplace_back();
    return int(columns_.size()) - 1;
}

// Ignores case; with repeated names the first column wins, and -1 means there is none.
int ColumnStore::columnIndex(const QString &name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void ColumnStore::buildCodes(Column &c) const {
    NumberDictionary dic;
    c.values = {QVariant()};
    c.codes.assign(size_t(rows_), 0);
    for (int r = 0; r < rows_; ++r) {
        const double v = c.numbers[size_t(r)];
        if (std::isnan(v)) continue;
        uint64_t k;
        std::memcpy(&k, &v, 8);
        size_t slot;
        uint32_t code = dic.find(k, slot);
        if (!code) {
            code = dic.add(k, slot);
            c.values.append(v);
        }
        c.codes[size_t(r)] = code;
    }
}

// The way to reach codes and values, since a float or scaled column has none until this builds
// them. The first call changes the column without a lock, so it has to finish before other threads
// use that column.
const ColumnStore::Column &ColumnStore::members(int i) const {
    Column &c = *columns_[size_t(i)];
    if (!c.hasCodes()) buildCodes(c);
    return c;
}

// Position of each code in sorted order, so that rows can be ordered by comparing integers. It is
// kept, and worked out again only if the number of members has changed.
const std::vector<uint32_t> &ColumnStore::ranks(int i) const {
    std::vector<uint32_t> &r = ranks_[size_t(i)];
    const Column &c = members(i);
    if (r.size() == size_t(c.values.size())) return r;
    std::vector<uint32_t> orden(size_t(c.values.size()));
    std::iota(orden.begin(), orden.end(), 0u);
    std::stable_sort(orden.begin(), orden.end(),
                     [&c](uint32_t a, uint32_t b) { return compararValores(c.values[int(a)], c.values[int(b)]) < 0; });
    r.assign(orden.size(), 0);
    // Turns the sorted list of codes into a lookup by code. Values null, "c", "a", "b" sort as
    // codes 0, 2, 3, 1, which gives ranks 0, 3, 1, 2.
    for (size_t k = 0; k < orden.size(); ++k) r[orden[k]] = uint32_t(k);
    return r;
}

// Integer columns with codes answer from their members, so that a 3 comes back as an integer
// rather than 3.0. Other numeric columns read the double directly, which avoids building codes
// just to show a cell.
QVariant ColumnStore::value(int column, int row) const {
    const Column &c = *columns_[size_t(column)];
    if (!c.numbers.empty() && !(c.hasCodes() && esEntero(c.type))) {
        const double v = c.numbers[size_t(row)];
        if (std::isnan(v)) return {};
        return v;
    }
    const Column &m = members(column);
    return m.values[int(m.codes[size_t(row)])];
}

// An estimate: the arena's slabs, the value lists, and for each text member two bytes per
// character of capacity plus a flat 24.
size_t ColumnStore::memoryBytes() const {
    size_t n = arena_->bytes();
    for (const auto &c : columns_) {
        n += size_t(c->values.capacity()) * sizeof(QVariant);
        for (const QVariant &v : c->values)
            if (v.typeId() == QMetaType::QString) n += size_t(v.toString().capacity()) * 2 + 24;
    }
    return n;
}

namespace {

// One row of the engine's buffer into the columns a reader keeps. New text and
// date members are only given their code here: they are decoded from the
// dictionary once the whole result has been read.
void codificar(Lector &l, ColumnStore::Column &c, const unsigned char *buf) {
    // Any nonzero indicator means null. Fields are copied out with memcpy throughout because their
    // offsets in the row need not suit the type's alignment.
    int16_t nulo;
    std::memcpy(&nulo, buf + l.nullOffset, 2);
    if (nulo) {
        // A null still adds an entry to each vector the column keeps, so that index r is row r in
        // both. The previous value is left alone, so a run goes on across nulls.
        if (l.codigos) c.codes.push_back(0);
        if (l.numeros) c.numbers.push_back(kNull);
        return;
    }
    const unsigned char *p = buf + l.offset;
    switch (l.lectura) {
        case Lectura::Corto:
        case Lectura::Largo:
        case Lectura::Largo64: {
            int64_t v = 0;
            if (l.lectura == Lectura::Corto) {
                int16_t x;
                std::memcpy(&x, p, 2);
                v = x;
            } else if (l.lectura == Lectura::Largo) {
                int32_t x;
                std::memcpy(&x, p, 4);
                v = x;
            } else {
                std::memcpy(&v, p, 8);
            }
            // Scaled integers are kept as doubles only: 12345 with scale -2 is stored as 123.45.
            if (l.escala < 0) {
                c.numbers.push_back(double(v) / kPotencias[std::min(-l.escala, 18)]);
                return;
            }
            c.numbers.push_back(double(v));
            uint32_t code;
            // v has been widened to 64 bits whatever the field's size, so the previous value is
            // always 8 bytes long.
            if (l.hayAnterior && std::memcmp(l.anterior.data(), &v, 8) == 0) {
                code = l.codigoAnterior;
            } else {
                size_t slot;
                code = l.enteros.find(uint64_t(v), slot);
                if (!code) {
                    code = l.enteros.add(uint64_t(v), slot);
                    // Codes are dense and values starts with the null entry, so appending here
                    // puts the member at values[code].
                    c.values.append(v >= INT32_MIN && v <= INT32_MAX ? QVariant(int(v)) : QVariant(qlonglong(v)));
                }
                l.anterior.assign(reinterpret_cast<const unsigned char *>(&v),
                                  reinterpret_cast<const unsigned char *>(&v) + 8);
                l.codigoAnterior = code;
                l.hayAnterior = true;
            }
            c.codes.push_back(code);
            return;
        }
        case Lectura::Flotante: {
            float x;
            std::memcpy(&x, p, 4);
            c.numbers.push_back(double(x));
            return;
        }
        case Lectura::Doble: {
            double x;
            std::memcpy(&x, p, 8);
            // Dialect 1 keeps scaled numerics as doubles: round away the binary noise.
            if (l.escala < 0) {
                // With scale -2, 12.340000000000002 is multiplied by 100, rounded to 1234 and
                // divided again, giving 12.34. Otherwise equal amounts could end up as different
                // members.
                const double f = kPotencias[std::min(-l.escala, 18)];
                x = std::round(x * f) / f;
            }
            c.numbers.push_back(x);
            return;
        }
        case Lectura::Bytes:
        case Lectura::Varying: {
            const unsigned char *s = p;
            // VARCHAR carries its length in two bytes before the text. CHAR has a fixed length, so
            // "AB" in a five-character field loses its three spaces and a blank field becomes
            // empty text.
            uint32_t len = l.longitud;
            if (l.lectura == Lectura::Varying) {
                uint16_t x;
                std::memcpy(&x, p, 2);
                len = x;
                s = p + 2;
            } else if (l.recortar) {
                while (len > 0 && s[len - 1] == ' ') --len;
            }
            uint32_t code;
            // The length is checked for zero first, as the data pointer of an empty vector may be
            // null.
            if (l.hayAnterior && l.anterior.size() == len &&
                (len == 0 || std::memcmp(l.anterior.data(), s, len) == 0)) {
                code = l.codigoAnterior;
            } else {
                const uint64_t h = hashBytes(s, len);
                size_t slot;
                code = l.bytes.find(s, len, h, slot);
                if (!code) code = l.bytes.add(s, len, h, slot);
                l.anterior.assign(s, s + len);
                l.codigoAnterior = code;
                l.hayAnterior = true;
            }
            c.codes.push_back(code);
            return;
        }
        case Lectura::Variante:
            return;  // read on the statement's own row (see fromStatement)
    }
}

// Rows handed from the fetching thread to the encoding one, in batches.
class Tuberia {
public:
    // Allocates the batches once. Their fixed number limits memory and makes the fetching side
    // wait when encoding falls behind. A deque doesn't move its elements as it grows at the end,
    // so the pointers in libres_ stay valid.
    Tuberia(size_t tamFila, int filasPorLote, int lotes) : tamFila_(tamFila), filasPorLote_(filasPorLote) {
        for (int i = 0; i < lotes; ++i) {
            almacen_.emplace_back();
            almacen_.back().datos.resize(tamFila * size_t(filasPorLote));
            libres_.push_back(&almacen_.back());
        }
    }
    struct Lote {
        std::vector<unsigned char> datos;
        int filas = 0;
    };
    // Waits until a batch is free. The caller alone may use it until it goes back through entregar
    // or devolver.
    Lote *tomarLibre() {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [this] { return !libres_.empty(); });
        Lote *l = libres_.front();
        libres_.pop_front();
        l->filas = 0;
        return l;
    }
    void entregar(Lote *l) {
        {
            std::lock_guard<std::mutex> g(m_);
            llenos_.push_back(l);
        }
        // Both sides wait on the same condition variable, so waking just one thread could wake the
        // wrong one.
        cv_.notify_all();
    }
    // No more batches will come; those already queued are still handed out.
    void terminar() {
        {
            std::lock_guard<std::mutex> g(m_);
            fin_ = true;
        }
        cv_.notify_all();
    }
    // Null at the end.
    Lote *tomarLleno() {
        std::unique_lock<std::mutex> g(m_);
        // The end counts only once the queue is empty, so the last batches aren't lost when
        // terminar comes first.
        cv_.wait(g, [this] { return !llenos_.empty() || fin_; });
        if (llenos_.empty()) return nullptr;
        Lote *l = llenos_.front();
        llenos_.pop_front();
        return l;
    }
    void devolver(Lote *l) {
        {
            std::lock_guard<std::mutex> g(m_);
            libres_.push_back(l);
        }
        cv_.notify_all();
    }
    size_t tamFila() const { return tamFila_; }
    int filasPorLote() const { return filasPorLote_; }

private:
    size_t tamFila_;
    int filasPorLote_;
    std::deque<Lote> almacen_;
    std::deque<Lote *> libres_, llenos_;
    bool fin_ = false;
    std::mutex m_;
    std::condition_variable cv_;
};

}  // namespace

// Looks for code 0, block by block. The last block is only read up to the row count: 10 rows in
// blocks of 4 give lengths 4, 4 and 2.
bool ColumnStore::hasNulls(int column) const {
    const Column &c = members(column);
    const size_t n = size_t(rows_);
    for (size_t b = 0; b * kBlockRows < n; ++b) {
        const uint32_t *p = c.codes.block(b);
        const size_t len = std::min(kBlockRows, n - b * kBlockRows);
        for (size_t i = 0; i < len; ++i)
            if (p[i] == 0) return true;
    }
    return false;
}

// Sets up a reader per column, runs the fetching and encoding threads, and then decodes the
// distinct texts and dates. The index of a reader is also the statement's column number, which
// later calls rely on. The statement is closed at the end, but not when an error is thrown before
// that.
std::shared_ptr<ColumnStore> ColumnStore::fromStatement(fb::Statement &st) {
    auto store = std::make_shared<ColumnStore>();
    const int n = st.columnCount();
    std::vector<std::unique_ptr<Lector>> lectores;
    for (int i = 0; i < n; ++i) {
        const fb::Column &fc = st.column(i);
        const db::FieldType t = db::fieldTypeOf(fc);
        auto l = std::make_unique<Lector>();
        l->columna =
            store->addColumn(fc.alias, t, t == db::FieldType::String ? fc.length : 0, fc.scale < 0 ? -fc.scale : 0);
        l->offset = fc.offset;
        l->nullOffset = fc.nullOffset;
        l->longitud = unsigned(fc.length);
        l->escala = fc.scale;
        switch (fc.type) {
            case fb::FieldType::SmallInt:
                l->lectura = Lectura::Corto;
                break;
            case fb::FieldType::Integer:
                l->lectura = Lectura::Largo;
                break;
            case fb::FieldType::BigInt:
                l->lectura = Lectura::Largo64;
                break;
            case fb::FieldType::Float:
                l->lectura = Lectura::Flotante;
                break;
            case fb::FieldType::Double:
                l->lectura = Lectura::Doble;
                break;
            case fb::FieldType::Numeric:
                // A numeric is stored as an integer of 2, 4 or 8 bytes, and its length tells
                // which.
                l->lectura = fc.length == 2 ? Lectura::Corto : fc.length == 4 ? Lectura::Largo : Lectura::Largo64;
                break;
            case fb::FieldType::VarChar:
                l->lectura = fc.charset == 1 ? Lectura::Variante : Lectura::Varying;
                break;
            case fb::FieldType::Char:
                l->lectura = fc.charset == 1 ? Lectura::Variante : Lectura::Bytes;
                l->recortar = true;
                break;
            case fb::FieldType::Timestamp:
                // Dates and times are told apart by their raw bytes; equal bytes share a code and
                // are decoded once.
                l->lectura = Lectura::Bytes;
                l->longitud = 8;
                break;
            case fb::FieldType::Date:
            case fb::FieldType::Time:
                l->lectura = Lectura::Bytes;
                l->longitud = 4;
                break;
            default:
                l->lectura = Lectura::Variante;
                break;
        }
        const bool entero = fc.scale >= 0 && (l->lectura == Lectura::Corto || l->lectura == Lectura::Largo ||
                                              l->lectura == Lectura::Largo64);
        const bool numero = db::isNumericType(t);
        l->numeros = numero;
        // Text and dates keep codes, unscaled integers keep codes and doubles, and scaled or
        // floating numbers keep doubles only.
        l->codigos = !numero || entero;
        Column &c = store->mutableColumn(l->columna);
        // Reserves index 0 for null before any member is appended.
        if (l->codigos) c.values = {QVariant()};
        lectores.push_back(std::move(l));
    }
    std::vector<Column *> cols;
    for (auto &l : lectores) cols.push_back(&store->mutableColumn(l->columna));

    // Columns that only the statement can read (blobs, octets): on this thread, on its own row.
    std::vector<size_t> variantes, propios;
    for (size_t k = 0; k < lectores.size(); ++k)
        (lectores[k]->lectura == Lectura::Variante ? variantes : propios).push_back(k);
    // Reads the statement's current row, so it must run before the next fetch. The encoding thread
    // skips these columns, and so the two threads never write to the same one.
    auto leerVariantes = [&] {
        for (size_t k : variantes) {
            Lector &l = *lectores[k];
            Column &c = *cols[k];
            const QVariant v = st.value(int(k));
            const QByteArray clave = valueKey(v).toUtf8();
            const auto *s = reinterpret_cast<const unsigned char *>(clave.constData());
            const uint64_t h = hashBytes(s, size_t(clave.size()));
            size_t slot = 0;
            // Null takes code 0 without a search; slot isn't used then, as the add below is
            // skipped too.
            uint32_t code = v.isNull() ? 0 : l.bytes.find(s, uint32_t(clave.size()), h, slot);
            if (!v.isNull() && !code) {
                code = l.bytes.add(s, uint32_t(clave.size()), h, slot);
                c.values.append(v);
            }
            c.codes.push_back(code);
            if (l.numeros) c.numbers.push_back(v.isNull() ? kNull : v.toDouble());
        }
    };

    // The engine fetches on this thread while another one encodes the rows already read.
    const size_t tamFila = size_t(std::max(1, st.rowBufferSize()));
    // 16 batches of 128 rows, so at most 2,048 rows are waiting; with rows of 200 bytes that is
    // 409,600 bytes.
    Tuberia tuberia(tamFila, 128, 16);
    std::exception_ptr fallo;
    std::thread codificador([&] {
        try {
            while (Tuberia::Lote *lote = tuberia.tomarLleno()) {
                for (int f = 0; f < lote->filas; ++f) {
                    const unsigned char *buf = lote->datos.data() + size_t(f) * tamFila;
                    for (size_t k : propios) codificar(*lectores[k], *cols[k], buf);
                }
                tuberia.devolver(lote);
            }
        } catch (...) {
            // An exception leaving the thread's function would end the process. It is kept here
            // and thrown again on the calling thread, which reads it only after the join.
            fallo = std::current_exception();
            // Keep taking batches so that the fetching side never waits for ever.
            while (Tuberia::Lote *lote = tuberia.tomarLleno()) tuberia.devolver(lote);
        }
    });
    int filas = 0;
    try {
        Tuberia::Lote *lote = tuberia.tomarLibre();
        while (st.fetch()) {
            // The row is copied so that the encoder can work on it while the next fetch goes on.
            std::memcpy(lote->datos.data() + size_t(lote->filas) * tamFila, st.rowBuffer(), tamFila);
            if (!variantes.empty()) leerVariantes();
            ++filas;
            // A full batch is handed over and mustn't be touched again. 300 rows leave as 128, 128
            // and a last batch of 44, delivered after the loop.
            if (++lote->filas == tuberia.filasPorLote()) {
                tuberia.entregar(lote);
                lote = tuberia.tomarLibre();
            }
        }
        if (lote->filas > 0)
            tuberia.entregar(lote);
        else
            tuberia.devolver(lote);
    } catch (...) {
        // The thread has to end before the error goes on: it uses local variables of this
        // function, and destroying a std::thread that wasn't joined ends the process.
        tuberia.terminar();
        codificador.join();
        throw;
    }
    tuberia.terminar();
    codificador.join();
    if (fallo) std::rethrow_exception(fallo);
    st.close();

    // Text and date members, decoded once each as the statement decodes them.
    std::vector<unsigned char> fila(tamFila, 0);
    // Rebuilds for each member a row holding just that field, so that the statement's own decoding
    // can be used on it.
    for (size_t k : propios) {
        Lector &l = *lectores[k];
        if (l.lectura != Lectura::Bytes && l.lectura != Lectura::Varying) continue;
        Column &c = *cols[k];
        const uint32_t total = l.bytes.size();
        c.values.reserve(int(total) + 1);
        for (uint32_t code = 1; code <= total; ++code) {
            uint32_t len = 0;
            const unsigned char *b = l.bytes.bytes(code, len);
            // Clears the previous member's bytes, which a shorter one would leave behind, and sets
            // the null indicator to 0, meaning that there is a value.
            std::fill(fila.begin(), fila.end(), 0);
            unsigned char *p = fila.data() + l.offset;
            if (l.lectura == Lectura::Varying) {
                const uint16_t x = uint16_t(len);
                std::memcpy(p, &x, 2);
                std::memcpy(p + 2, b, len);
            } else {
                // Puts back the padding removed when reading: "AB" becomes five characters again
                // in a CHAR of five.
                if (l.recortar) std::memset(p, ' ', l.longitud);
                std::memcpy(p, b, len);
            }
            // Members are appended in rising code order after the null entry, so each lands at
            // values[code].
            c.values.append(st.decodeColumn(int(k), fila.data()));
        }
    }
    store->setRowCount(filas);
    return store;
}

// Builds the same layout as fromStatement, on one thread and through the fields' values, with
// valueKey deciding which are equal. A data set that isn't active gives the columns without rows.
std::shared_ptr<ColumnStore> ColumnStore::fromDataSet(db::DataSet &ds) {
    auto store = std::make_shared<ColumnStore>();
    struct Columna {
        db::Field *campo;
        int indice;
        bool codigos;
        bool numeros;
        QHash<QString, uint32_t> dic;
    };
    std::vector<Columna> cols;
    for (db::Field *f : ds.fields()) {
        const db::FieldType t = f->dataType();
        const bool numero = db::isNumericType(t);
        const bool entero = esEntero(t);
        Columna c{f, store->addColumn(f->fieldName(), t, f->size(), f->scale()), !numero || entero, numero, {}};
        if (c.codigos) store->mutableColumn(c.indice).values = {QVariant()};
        cols.push_back(std::move(c));
    }
    if (!ds.active()) return store;
    // Taken before first() moves the position, so that the caller's row can be found again after
    // the scan.
    const db::Bookmark marca = ds.getBookmark();
    ds.disableControls();
    int filas = 0;
    try {
        for (ds.first(); !ds.eof(); ds.next()) {
            for (Columna &c : cols) {
                Column &col = store->mutableColumn(c.indice);
                const QVariant v = c.campo->value();
                // Comes before the null check, whose continue skips the rest; the numbers would
                // otherwise fall a row behind the codes.
                if (c.numeros) col.numbers.push_back(v.isNull() ? kNull : v.toDouble());
                if (c.codigos) {
                    if (v.isNull()) {
                        col.codes.push_back(0);
                        continue;
                    }
                    const QString k = valueKey(v);
                    auto it = c.dic.constFind(k);
                    uint32_t code;
                    if (it == c.dic.constEnd()) {
                        // The size before appending is the new member's index; with the null entry
                        // in place, the first member gets 1.
                        code = uint32_t(col.values.size());
                        col.values.append(v);
                        c.dic.insert(k, code);
                    } else {
                        code = it.value();
                    }
                    col.codes.push_back(code);
                }
            }
            ++filas;
        }
    } catch (...) {
        // disableControls has to be undone on this path as well. The position isn't restored here.
        ds.enableControls();
        throw;
    }
    // Goes back to the saved row before the controls are enabled again.
    if (marca && ds.bookmarkValid(marca)) ds.gotoBookmark(marca);
    ds.enableControls();
    store->setRowCount(filas);
    return store;
}

}  // namespace pivot
