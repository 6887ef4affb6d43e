#include "problems/problem_services.h"

#include "core/problem/chess_problem.h"
#include "problems/problem_entry_parser.h"
#include "register/register_services.h"
#include "register/temporary_register.h"

namespace {

TAggregatedTemporaryChessboardRegister* CreateTemporaryRegister(TChessProblem* problem)
{
    auto* reg = new TAggregatedTemporaryChessboardRegister();
    reg->m_pOwnerProblem = problem;
    return reg;
}

void DestroyTemporaryRegister(TAggregatedTemporaryChessboardRegister* reg) { delete reg; }

void SetTemporaryRegisterBucketCount(TAggregatedTemporaryChessboardRegister* reg, uint32_t buckets)
{
    reg->SetBucketCount(buckets, false);
}

// The register's capacity rule: make room when full (not with capacity 0), store only below the capacity.
void InsertStoredPosition(TAggregatedTemporaryChessboardRegister* reg, const TChessboard& position, uint16_t plies)
{
    const uint32_t capacity = reg->GetCapacity();
    if (reg->GetTableCount() >= capacity && capacity != 0)
        reg->EmptySomeDataWhenRegisterFull(false);
    if (reg->GetTableCount() < capacity)
        reg->Insert(plies, position, true);
}

bool IsSafeMode(const TChessProblem* problem) { return problem != nullptr && problem->m_bSafeMode != 0; }

} // namespace

void InstallProblemServices()
{
    TProblemServices services = ProblemServices();
    services.pfnCreateTemporaryRegister = &CreateTemporaryRegister;
    services.pfnDestroyTemporaryRegister = &DestroyTemporaryRegister;
    services.pfnSetTemporaryRegisterBucketCount = &SetTemporaryRegisterBucketCount;
    services.pfnInsertStoredPosition = &InsertStoredPosition;
    services.pfnParseSetOfSquares = &ParseSetOfSquaresService;
    SetProblemServices(services);

    TRegisterProblemServices registerServices = RegisterProblemServices();
    registerServices.pfnIsSafeMode = &IsSafeMode;
    SetRegisterProblemServices(registerServices);
}
