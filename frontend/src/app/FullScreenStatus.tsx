// The centred status line shown while the gates wait for their first answer.
import { useTranslation } from "react-i18next";

export function FullScreenLoading() {
  const { t } = useTranslation();
  return (
    <div role="status" className="flex min-h-screen items-center justify-center text-muted-foreground">
      {t("common.loading")}
    </div>
  );
}
