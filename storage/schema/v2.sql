-- Şema sürümü 2 (Aşama 3): defterin güvenli silinmesi

-- Silinmekte olan defterin korumaları yalnızca bu bayrak açıkken ve yalnızca o defter için kalkar.
-- Bayrak silme işlemiyle aynı işlem biriminde açılır; yarıda kalan silme onu da geri alır.
ALTER TABLE books ADD COLUMN deleting INTEGER NOT NULL DEFAULT 0 CHECK (deleting IN (0, 1));

-- Defter satırı artık yoksa alt sorgu NULL verir, karşılaştırma tutmaz ve tetikleyici durdurmaz.
DROP TRIGGER entries_no_delete;
CREATE TRIGGER entries_no_delete
BEFORE DELETE ON entries
WHEN OLD.status <> 'DRAFT'
 AND (SELECT deleting FROM books WHERE id = OLD.book_id) = 0
BEGIN
    SELECT RAISE(ABORT, 'entry_cannot_be_deleted');
END;

DROP TRIGGER entries_lock_delete;
CREATE TRIGGER entries_lock_delete
BEFORE DELETE ON entries
WHEN OLD.date <= COALESCE((SELECT lock_date FROM books WHERE id = OLD.book_id), '')
 AND (SELECT deleting FROM books WHERE id = OLD.book_id) = 0
BEGIN
    SELECT RAISE(ABORT, 'period_locked');
END;

DROP TRIGGER lines_delete_only_in_draft;
CREATE TRIGGER lines_delete_only_in_draft
BEFORE DELETE ON entry_lines
WHEN (SELECT status FROM entries WHERE id = OLD.entry_id) IS NOT 'DRAFT'
 AND (SELECT deleting FROM books WHERE id = OLD.book_id) = 0
BEGIN
    SELECT RAISE(ABORT, 'entry_frozen');
END;

-- Anlık görüntü ancak kaydı hâlâ silinmekte olan bir defterde dururken silinebilir;
-- bu yüzden görüntüler kayıtlarından önce silinir.
DROP TRIGGER revisions_no_delete;
CREATE TRIGGER revisions_no_delete
BEFORE DELETE ON entry_revisions
WHEN COALESCE((SELECT b.deleting FROM entries e JOIN books b ON b.id = e.book_id WHERE e.id = OLD.entry_id), 0) = 0
BEGIN
    SELECT RAISE(ABORT, 'history_is_append_only');
END;

-- Uygulama geneli denetim satırları hiçbir zaman silinmez.
DROP TRIGGER audit_no_delete;
CREATE TRIGGER audit_no_delete
BEFORE DELETE ON audit_log
WHEN OLD.book_id IS NULL
  OR COALESCE((SELECT deleting FROM books WHERE id = OLD.book_id), 0) = 0
BEGIN
    SELECT RAISE(ABORT, 'history_is_append_only');
END;

DROP TRIGGER accounts_system_not_deleted;
CREATE TRIGGER accounts_system_not_deleted
BEFORE DELETE ON accounts
WHEN OLD.is_system = 1
 AND (SELECT deleting FROM books WHERE id = OLD.book_id) = 0
BEGIN
    SELECT RAISE(ABORT, 'system_account');
END;

-- Silinmekte olan deftere yeni kayıt eklenmez.
CREATE TRIGGER entries_not_in_deleting_book
BEFORE INSERT ON entries
WHEN (SELECT deleting FROM books WHERE id = NEW.book_id) = 1
BEGIN
    SELECT RAISE(ABORT, 'book_is_being_deleted');
END;

-- Gelir, gider ve son işlem listeleri türe göre, en yenisi önce.
CREATE INDEX entries_by_kind ON entries (book_id, status, kind, date DESC, id DESC);
