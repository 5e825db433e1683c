-- Şema sürümü 3 (Aşama 4): hesap türleri ve döviz hesabından giderler

-- "Diğer" türüyle açılan hesap (yemek kartı, e-cüzdan, kumbara) mali açıdan banka hesabıdır;
-- yalnızca kullanıcıya gösterilen tür farklıdır, kayıt kuralları alt türe bakar.
ALTER TABLE accounts ADD COLUMN variant TEXT CHECK (variant IS NULL OR variant = 'OTHER');

-- Döviz hesabından ödenen gider günün kuruyla yazılır, hesap ağırlıklı ortalama maliyetle azalır;
-- aradaki fark ayrı satırda gerçekleşen kur kârı ya da zararıdır.
INSERT INTO entry_kind_rules (kind, subtype) VALUES
    ('EXPENSE', 'REALIZED_GAIN'),
    ('EXPENSE', 'REALIZED_LOSS');

CREATE INDEX accounts_by_parent ON accounts (book_id, parent_id) WHERE parent_id IS NOT NULL;
