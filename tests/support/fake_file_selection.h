#pragma once

#include "platform/files/file_selection.h"

#include <QList>

namespace gridhawk::testing {

// Answers every pick with `answer` at once and records what was asked.
class FakeFileSelection : public FileSelectionService {
    Q_OBJECT
public:
    using FileSelectionService::FileSelectionService;
    FileSelectionResult answer;
    QList<FileSelectionRequest> requests;

    void pick(const QStringList& paths) { answer = {paths, {}}; }
    void cancel() { answer = {}; }
    void fail(const QString& error) { answer = FileSelectionResult::failure(error); }

    QCoro::Task<FileSelectionResult> pickFiles(FileSelectionRequest request) override
    {
        requests.append(request);
        FileSelectionResult copy = answer;  // `co_return member` would move it away
        co_return copy;
    }
};

}  // namespace gridhawk::testing
