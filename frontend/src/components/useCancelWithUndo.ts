// Cancelling an entry from a list or panel, with an undo in the toast that restores it.
import { useMutation } from "@tanstack/react-query";
import { flushSync } from "react-dom";
import { useTranslation } from "react-i18next";
import { api } from "../bridge/api";
import type { CommandErrorReply } from "../bridge/errors";
import { useActiveBook, useRefreshData } from "../app/hooks";
import { useToast } from "./Toast";

export interface CancelTexts {
  cancelled: string;
  restored: string;
}

export function useCancelWithUndo(texts: CancelTexts, afterCancel?: () => void) {
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const { t } = useTranslation();
  return useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (entryId) => api.undoTransaction(book.id, entryId),
    onSuccess: async (_reply, entryId) => {
      // What was cancelled may no longer be readable (a debt or a loan goes with its entry): the panel that shows it
      // closes, at once, so that the refresh below does not ask for it again.
      if (afterCancel) flushSync(afterCancel);
      await refresh();
      toast(texts.cancelled, {
        label: t("common.undo"),
        onAction: () => {
          api
            .restoreTransaction(book.id, entryId)
            .then(async () => {
              await refresh();
              toast(texts.restored);
            })
            .catch(() => {
              // The cancelled entry stays restorable from the cancelled entries list.
            });
        },
      });
    },
  });
}
