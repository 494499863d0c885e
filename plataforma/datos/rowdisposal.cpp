#include "plataforma/datos/rowdisposal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace db {

namespace {

class Disposal {
public:
    void give(std::vector<RowPtr> &&rows)
    {
        {
            std::lock_guard<std::mutex> l(m_);
            queue_.push_back(std::move(rows));
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    void finish()
    {
        std::unique_lock<std::mutex> l(m_);
        idle_.wait(l, [this] { return queue_.empty() && !busy_; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> l(m_);
        for (;;) {
            wake_.wait(l, [this] { return !queue_.empty(); });
            std::vector<RowPtr> rows = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            l.unlock();
            rows.clear();
            rows.shrink_to_fit();
            l.lock();
            busy_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::deque<std::vector<RowPtr>> queue_;
    bool busy_ = false;
    std::thread thread_;
};

// Never destroyed: datasets of static objects may close during the program's
// exit, after any static of this file would be gone; the thread ends with the process.
Disposal &disposal()
{
    static Disposal *d = new Disposal;
    return *d;
}

}  // namespace

void disposeRows(std::vector<RowPtr> &&rows)
{
    if (rows.size() < kRowsFreedApart) {
        std::vector<RowPtr>().swap(rows);
        return;
    }
    disposal().give(std::move(rows));
}

void finishRowDisposal() { disposal().finish(); }

}  // namespace db
