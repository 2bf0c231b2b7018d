#pragma once
#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cmath>

// Reads a printed PDF back as the paper shows it: every word with its page
// and its box in points (origin top left), and each page's size. The tests
// that print use it to see what a test engineer would file: words off the
// paper, words over one another, cells cut short, codes printed as text.
struct PrintedWord {
    int page = 0;       // 1-based
    QRectF box;         // points, origin top left of the page
    QString text;
};

struct PrintedPage {
    QSizeF size;                  // points
    QVector<PrintedWord> words;   // in reading order
    // The page's words joined into lines by their baselines (words whose
    // vertical centres lie within half a line of each other), left to right,
    // separated by single spaces.
    QStringList lines() const
    {
        QVector<QVector<PrintedWord>> rows;
        for (const auto& w : words) {
            bool placed = false;
            for (auto& r : rows) {
                const auto& f = r.first();
                const double h = std::max(f.box.height(), w.box.height());
                if (std::abs(f.box.center().y() - w.box.center().y()) < h / 2) {
                    r.append(w);
                    placed = true;
                    break;
                }
            }
            if (!placed)
                rows.append({w});
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.first().box.center().y() < b.first().box.center().y();
        });
        QStringList out;
        for (auto& r : rows) {
            std::sort(r.begin(), r.end(),
                      [](const auto& a, const auto& b) { return a.box.left() < b.box.left(); });
            QStringList t;
            for (const auto& w : r)
                t << w.text;
            out << t.join(' ');
        }
        return out;
    }
    QString text() const { return lines().join('\n'); }
};

class PrintedDocument {
public:
    // False when pdftotext is missing or the file does not read as a PDF.
    bool read(const QString& pdf)
    {
        pages.clear();
        const QString tool = QStandardPaths::findExecutable("pdftotext");
        if (tool.isEmpty())
            return false;
        QProcess p;
        p.start(tool, {"-bbox", pdf, "-"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return false;
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        static const QRegularExpression pageRe(
            R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
        static const QRegularExpression wordRe(
            R"re(<word xMin="([0-9.\-]+)" yMin="([0-9.\-]+)" xMax="([0-9.\-]+)" yMax="([0-9.\-]+)">([^<]*)</word>)re");
        int pos = 0;
        auto pm = pageRe.match(html, pos);
        while (pm.hasMatch()) {
            const int end = [&] {
                const auto next = pageRe.match(html, pm.capturedEnd());
                return next.hasMatch() ? next.capturedStart() : int(html.size());
            }();
            PrintedPage page;
            page.size = QSizeF(pm.captured(1).toDouble(), pm.captured(2).toDouble());
            auto it = wordRe.globalMatch(html.mid(pm.capturedEnd(), end - pm.capturedEnd()));
            while (it.hasNext()) {
                const auto m = it.next();
                PrintedWord w;
                w.page = int(pages.size()) + 1;
                const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
                const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
                w.box = QRectF(topLeft, bottomRight);
                w.text = unescape(m.captured(5));
                page.words.append(w);
            }
            pages.append(page);
            pos = end;
            pm = pageRe.match(html, pos);
        }
        return true;
    }

    QVector<PrintedPage> pages;

    // Every page's text, pages separated by a form feed.
    QString text() const
    {
        QStringList t;
        for (const auto& p : pages)
            t << p.text();
        return t.join('\f');
    }

    // The words that stand (partly) outside the paper less the margin given
    // in points; a printer that cannot print near the edge loses them.
    QVector<PrintedWord> wordsOffPaper(double margin = 0) const
    {
        QVector<PrintedWord> out;
        for (const auto& p : pages) {
            const QRectF area(margin, margin, p.size.width() - 2 * margin,
                              p.size.height() - 2 * margin);
            for (const auto& w : p.words)
                if (!area.contains(w.box))
                    out.append(w);
        }
        return out;
    }

    // Pairs of words of one page whose boxes overlap by more than a sliver
    // (the slack, in points, absorbs the renderer's rounding).
    QVector<QPair<PrintedWord, PrintedWord>> overlappingWords(double slack = 0.5) const
    {
        QVector<QPair<PrintedWord, PrintedWord>> out;
        for (const auto& p : pages)
            for (int i = 0; i < p.words.size(); ++i)
                for (int j = i + 1; j < p.words.size(); ++j) {
                    const QRectF a = p.words[i].box.adjusted(slack, slack, -slack, -slack);
                    const QRectF b = p.words[j].box.adjusted(slack, slack, -slack, -slack);
                    if (a.intersects(b))
                        out.append({p.words[i], p.words[j]});
                }
        return out;
    }

    // Words that end in an ellipsis: a cell the printer cut short.
    QVector<PrintedWord> cutWords() const
    {
        QVector<PrintedWord> out;
        for (const auto& p : pages)
            for (const auto& w : p.words)
                if (w.text.endsWith(QChar(0x2026)) || w.text.endsWith("..."))
                    out.append(w);
        return out;
    }

    // Words that hold a line helper's print code ("/n", "/c", "/r", "/p")
    // printed as text, also where the code runs into the text it governs
    // ("Title/cCentred", "/rPage"). A one-letter abbreviation such as "p/n"
    // (part number) is text.
    QVector<PrintedWord> printCodes() const
    {
        static const QRegularExpression code(R"re(/[ncrp](?![a-z]))re");
        static const QRegularExpression abbreviation(R"re(^[a-z]/[a-z]$)re");
        QVector<PrintedWord> out;
        for (const auto& p : pages)
            for (const auto& w : p.words)
                if (code.match(w.text).hasMatch() && !abbreviation.match(w.text).hasMatch())
                    out.append(w);
        return out;
    }

    // The sheets that hold nothing of the report: every line on them is a
    // page mark ("Page #2", "Page 2 of 3"), a rule ("=====", "-----"), or a
    // line that stands on every other sheet too (the page header or footer,
    // its page number aside). A report whose last rows, closing rule or
    // blank lines run onto a sheet of their own wastes that sheet and parts
    // the rule from what it closes. 1-based sheet numbers.
    QVector<int> sheetsWithoutContent() const
    {
        static const QRegularExpression mark(R"re(\bPage\s*#?\s*\d+(\s+of\s+\d+)?)re");
        static const QRegularExpression rule(R"re(^[=\-_*~.\s]{3,}$)re");
        auto furniture = [](QString l) { return l.replace(mark, QStringLiteral("Page #")).simplified(); };
        QVector<QStringList> sheets;
        for (const auto& p : pages) {
            QStringList l;
            for (const QString& line : p.lines())
                l << furniture(line);
            sheets << l;
        }
        QVector<int> out;
        for (int i = 0; i < sheets.size(); ++i) {
            bool content = false;
            for (const QString& l : sheets.at(i)) {
                if (l.isEmpty() || l == QStringLiteral("Page #") || rule.match(l).hasMatch())
                    continue;
                bool everywhere = sheets.size() > 1;
                for (int j = 0; j < sheets.size() && everywhere; ++j)
                    if (j != i && !sheets.at(j).contains(l))
                        everywhere = false;
                if (!everywhere) {
                    content = true;
                    break;
                }
            }
            if (!content)
                out << i + 1;
        }
        return out;
    }

    // Everything that keeps the paper from being filed as it stands: words
    // off the printable area (the margin in points), words over one another,
    // cells cut short, print codes printed as text, sheets that hold only a
    // footer, a page mark or a rule. Empty when the pages are
    // whole; otherwise one line per kind of fault, naming the words.
    QString pageFaults(double margin = 0) const
    {
        QStringList t;
        if (const auto off = wordsOffPaper(margin); !off.isEmpty())
            t << "off the paper: " + describe(off);
        if (const auto over = overlappingWords(); !over.isEmpty()) {
            QVector<PrintedWord> w;
            for (const auto& pr : over)
                w << pr.first << pr.second;
            t << "over one another: " + describe(w);
        }
        if (const auto cut = cutWords(); !cut.isEmpty())
            t << "cut short: " + describe(cut);
        if (const auto codes = printCodes(); !codes.isEmpty())
            t << "print codes as text: " + describe(codes);
        if (const auto bare = sheetsWithoutContent(); !bare.isEmpty()) {
            QStringList what;
            for (int n : bare)
                what << QString("p%1 \"%2\"").arg(n).arg(pages.at(n - 1).lines().join(" | "));
            t << "sheets with only a footer, a page mark or a rule: " + what.join("; ");
        }
        return t.join('\n');
    }

    // A readable list of words for a failure message.
    static QString describe(const QVector<PrintedWord>& words)
    {
        QStringList t;
        for (const auto& w : words)
            t << QString("p%1 \"%2\" at (%3,%4)-(%5,%6)")
                     .arg(w.page)
                     .arg(w.text)
                     .arg(w.box.left(), 0, 'f', 1)
                     .arg(w.box.top(), 0, 'f', 1)
                     .arg(w.box.right(), 0, 'f', 1)
                     .arg(w.box.bottom(), 0, 'f', 1);
        return t.join("; ");
    }

private:
    static QString unescape(QString s)
    {
        return s.replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&quot;", "\"")
            .replace("&apos;", "'")
            .replace("&#39;", "'")
            .replace("&amp;", "&")
            // The text extractor writes "ff", "fi", "ffl"... as one ligature
            // where the font has one; a page is compared letter by letter.
            .replace(QChar(0xFB00), QLatin1String("ff"))
            .replace(QChar(0xFB01), QLatin1String("fi"))
            .replace(QChar(0xFB02), QLatin1String("fl"))
            .replace(QChar(0xFB03), QLatin1String("ffi"))
            .replace(QChar(0xFB04), QLatin1String("ffl"))
            .replace(QChar(0xFB05), QLatin1String("st"))
            .replace(QChar(0xFB06), QLatin1String("st"));
    }
};
