-- Şema sürümü 7 (Aşama 8): hasat kayıtları, tekrarlayan kalemlerde faaliyet, içe aktarma partileri

-- Kalemin her gerçekleşmesi bu faaliyetle kaydedilir.
ALTER TABLE recurring_items ADD COLUMN activity_id INTEGER REFERENCES activities (id);

-- Üretim kayıtları (hasat, süt, yumurta); bir üretimin birçok kaydı olabilir, toplamı saklanmaz.
CREATE TABLE activity_outputs (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    activity_id INTEGER NOT NULL,
    date TEXT NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    quantity_micro INTEGER NOT NULL CHECK (quantity_micro > 0),
    note TEXT,
    created_at TEXT NOT NULL,
    FOREIGN KEY (book_id, activity_id) REFERENCES activities (book_id, id)
) STRICT;

CREATE INDEX activity_outputs_by_activity ON activity_outputs (activity_id, date);

-- Faaliyette duran üretim miktarı bir üretim kaydına taşınır; tarihi faaliyetin bitişi, yoksa başlangıcı,
-- o da yoksa oluşturulduğu gündür. Bundan sonra üretim miktarlarının tek kaynağı bu kayıtlardır.
INSERT INTO activity_outputs (book_id, activity_id, date, quantity_micro, note, created_at)
SELECT book_id, id, COALESCE(end_date, start_date, substr(created_at, 1, 10)), output_micro, NULL, created_at
  FROM activities
 WHERE output_micro IS NOT NULL
 ORDER BY id;

UPDATE activities SET output_micro = NULL WHERE output_micro IS NOT NULL;

-- İçe aktarma çalışması başına bir satır; her çalışma tek adımda geri alınabilir.
-- Dosyanın SHA-256 özeti aynı dosyanın yeniden seçildiğini uyarmaya yarar.
CREATE TABLE import_batches (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    file_name TEXT NOT NULL,
    file_hash TEXT NOT NULL,
    sheet TEXT,
    row_count INTEGER NOT NULL CHECK (row_count >= 0),
    income_total INTEGER NOT NULL,
    expense_total INTEGER NOT NULL,
    created_at TEXT NOT NULL,
    undone_at TEXT,
    UNIQUE (book_id, id)
) STRICT;

CREATE INDEX import_batches_by_hash ON import_batches (book_id, file_hash);

-- Bir partinin oluşturduğu kayıtlar; bir kayıt en çok bir partiye aittir.
CREATE TABLE import_batch_entries (
    batch_id INTEGER NOT NULL REFERENCES import_batches (id),
    entry_id INTEGER NOT NULL UNIQUE REFERENCES entries (id),
    row_no INTEGER NOT NULL,
    PRIMARY KEY (batch_id, entry_id)
) STRICT;

-- Başlık satırının imzasıyla hatırlanan sütun eşlemesi.
CREATE TABLE import_mappings (
    book_id INTEGER NOT NULL REFERENCES books (id),
    signature TEXT NOT NULL,
    mapping TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    PRIMARY KEY (book_id, signature)
) STRICT;
