// The root gates: lock status first, then the workspace, deciding between lock, start failure, setup and main layout.
import { Activity } from "react";
import { useTranslation } from "react-i18next";
import { ToastProvider } from "../components/Toast";
import { LockScreen } from "../pages/lock/LockScreen";
import { SetupScreen } from "../pages/setup/SetupScreen";
import { useFirstScreenHeld } from "./firstScreen";
import { FullScreenLoading } from "./FullScreenStatus";
import { useLockStatus, useWorkspace } from "./hooks";
import { MainLayout } from "./MainLayout";
import { StartFailure } from "./StartFailure";

export function RootGate() {
  const lock = useLockStatus();
  if (!lock.data && !lock.error) return <FullScreenLoading />;
  // A failed status call counts as unlocked: the first ledger command then answers app_locked if need be.
  if (lock.data?.locked) return <LockScreen status={lock.data} />;
  return <WorkspaceGate />;
}

export function WorkspaceGate() {
  const { t } = useTranslation();
  const workspace = useWorkspace();
  const held = useFirstScreenHeld(workspace.data !== undefined);
  if (workspace.error) {
    return <StartFailure error={workspace.error} onRetry={() => void workspace.refetch()} retrying={workspace.isFetching} />;
  }
  if (!workspace.data) return <FullScreenLoading />;
  // While held, the frame is already rendered out of sight, so that only its layout and paint are left for the end.
  return (
    <ToastProvider closeLabel={t("common.close")}>
      {held && <FullScreenLoading />}
      <Activity mode={held ? "hidden" : "visible"}>{workspace.data.activeBook === null ? <SetupScreen /> : <MainLayout />}</Activity>
    </ToastProvider>
  );
}
