#pragma once

// A part of the list that opens and closes: the rows it holds are revealed from the top down, or
// covered from the bottom up, in an ease-in-out movement of 0.15 seconds when asked, else at
// once. Its rows keep their full size throughout; only what shows of them grows or shrinks.

#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>

class Disclosure : public QWidget {
    Q_OBJECT

public:
    explicit Disclosure(QWidget *parent = nullptr);

    /// Where the rows go; no margins, no spacing until set.
    QVBoxLayout *rows() const { return rows_; }

    void setOpen(bool open, bool animated);
    bool isOpen() const { return open_; }
    /// Its rows are to be kept: it is open, or still closing.
    bool showsRows() const { return open_ || motion_.state() == QAbstractAnimation::Running; }
    /// The share of the rows' height that shows, from 0 (closed) to 1 (open).
    qreal shown() const { return shown_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    /// A closing movement has ended: the rows can go.
    void closed();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int rowsHeight(int width) const;
    void setShown(qreal shown);
    void placeRows();

    QWidget *content_;
    QVBoxLayout *rows_;
    bool open_ = false;
    qreal shown_ = 0;
    QVariantAnimation motion_;
};
