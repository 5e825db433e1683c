// Linking a ledger record to one of the book's activities (a field, a job, a sales channel); hidden when the book has none.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { ledgerApi, ledgerKeys, type ActivityOption } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Button } from "../Button";
import { Field } from "../Field";
import { SelectBox } from "../SelectBox";

export interface ActivityPickerProps {
  value: number | null;
  onChange: (value: number | null) => void;
}

export function ActivityPicker({ value, onChange }: ActivityPickerProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const id = useId();
  const [opened, setOpened] = useState(value !== null);
  const options = useQuery<ActivityOption[], CommandErrorReply>({
    queryKey: ledgerKeys.activityOptions(book.id, value),
    queryFn: () => ledgerApi.listActivityOptions(book.id, value),
    // A new choice changes the key; the old list stays meanwhile so that the field does not blink away.
    placeholderData: keepPreviousData,
  });
  // An optional link: when the options cannot be read the form goes on without it.
  const list = options.data ?? [];
  if (list.length === 0) return null;

  if (!opened && value === null) {
    return (
      <div>
        <Button variant="ghost" size="sm" onClick={() => setOpened(true)}>
          <Plus aria-hidden="true" />
          {t("ledgerFields.activityLink")}
        </Button>
      </div>
    );
  }
  return (
    <Field id={id} label={t("ledgerFields.activityLabel")} marker={t("common.optional")} hint={t("ledgerFields.activityHint")}>
      <SelectBox
        id={id}
        // Opened by its own button: the list takes the focus the button had.
        autoFocus={opened}
        value={value}
        onChange={onChange}
        emptyLabel={t("ledgerFields.activityNone")}
        options={list.map((option) => ({ value: option.id, label: option.label }))}
      />
    </Field>
  );
}
