#pragma once
// "entry n of N" on standard error while a long batch runs.

#include <QElapsedTimer>

// Shown only on a terminal and only once the batch has run for a second:
// short batches, scripts and logs see nothing.
class BatchProgress {
public:
    explicit BatchProgress(int total);
    // Ends the line, so that a message after the batch starts on its own.
    ~BatchProgress();
    BatchProgress(const BatchProgress &) = delete;
    BatchProgress &operator=(const BatchProgress &) = delete;

    // Before drawing entry n of the batch, counted from 1.
    void starting(int n);

private:
    int m_total;
    bool m_terminal;
    qint64 m_quietMs;
    QElapsedTimer m_clock;
    qint64 m_shownAt = -1; // ms on m_clock; -1 until the first line
};
